// A form on a machine without a desktop: as the real one does there, it fails to be made.
#pragma once

#include "forms/exception.h"

namespace kd {

class TForm {
 public:
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  bool RunsOnThisThread() const { return true; }
  void ShowInHostLoop() {}

 protected:
  TForm() { throw Exception("A window could not be created"); }
};

}  // namespace kd
