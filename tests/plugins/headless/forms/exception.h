// The forms' error on a machine without a desktop, where nobody would see its display.
#pragma once

#include <stdexcept>

namespace kd {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline void ShowException(const void* /*owner*/, const char* /*message*/) noexcept {}

}  // namespace kd
