#include "driver/framework/base/arithmetic.h"

#include <cmath>

namespace kd {

// Out of line, so that the argument arrives rounded to a double and not with the x87's extra bits.
int32_t TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp<double>(value, INT32_MIN, INT32_MAX));
}

}  // namespace kd
