// The window of a started configuration: one captured picture, or why there is none.
#pragma once

#include <optional>
#include <string>

#include "forms/controls.h"
#include "forms/form.h"

namespace kd::standin {

class TViewer : public TForm {
 public:
  // Captures the picture.
  TViewer(const std::string& configuration, const std::string& iniFile);

 private:
  std::optional<TBitmap> picture_;
  std::optional<TImage> image_;
  std::optional<TLabel> failure_;
};

}  // namespace kd::standin
