// The error that forms and the registry class raise, and its default display.
#pragma once

#include <windows.h>

#include <stdexcept>

namespace kd {

// Its text is meant for the user.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A message box with the program's name as its caption. `owner` may be null.
void ShowException(HWND owner, const char* message) noexcept;

}  // namespace kd
