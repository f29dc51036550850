// reformat's tool window on a machine without a desktop.
#pragma once

#include "forms/form.h"
#include "plugins/reformat/params.h"

namespace kd {

class TImgConv;

class TFormImgConv : public TForm {
 public:
  TFormImgConv(const TForm* /*owner*/, TImgConv& /*function*/) {}

  void TakeParameters(const TImgConvParams& /*block*/) {}
};

}  // namespace kd
