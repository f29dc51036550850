// A value that is sent to a chip only when the chip does not hold it already.
#pragma once

#include <cstdint>

#include "driver/framework/base/errors.h"

namespace kd {

class Setting {
 public:
  static constexpr int32_t kUnknown = 0x7FFF;

  // The value last asked for, whether it arrived or not.
  int32_t Value() const { return value_; }
  bool Holds(int32_t value) const { return arrived_ && value_ == value; }

  // After a failed `send`, any value is sent again.
  template <typename Send>
  Status Program(int32_t value, Send send) {
    if (Holds(value)) return Status::Ok;
    value_ = value;
    const Status status = send();
    arrived_ = !Failed(status);
    return status;
  }

 private:
  int32_t value_ = kUnknown;
  bool arrived_ = false;
};

}  // namespace kd
