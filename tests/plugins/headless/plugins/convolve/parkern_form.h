// convolve's tool window on a machine without a desktop.
#pragma once

#include "forms/form.h"

namespace kd {

class TARKernel;

class TPARkernel : public TForm {
 public:
  TPARkernel(const TForm* /*owner*/, TARKernel& /*function*/) {}
};

}  // namespace kd
