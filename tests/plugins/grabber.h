// The host's grabber object, as the plug-ins' tests and fuzz targets play it. It keeps what it is
// asked to do as text: each command as it is, "refresh", "restart", and each log text behind its
// level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/desktop/fake_object.h"

namespace kd::test {

class Grabber : public FakeObject {
 public:
  Grabber();

  // What was called since the last time.
  std::vector<std::string> TakeCalls();

  // Byte 1 of its capability record, which has no more bytes than these, so that reading beyond
  // them is caught. A grabber may also answer with no record, or no pointer to one.
  enum class Caps { Record, NoRecord, NoPointer };
  Caps capsShape = Caps::Record;
  std::vector<uint8_t> caps = {0, 0xD0};
  // Its 8-bit type comes with anything in the bits above it.
  uint8_t type = 3;
  uint32_t typeAbove = 0xABCDEF00;
  bool acquiring = false;

 private:
  static void __stdcall RefreshImage(Grabber* self);
  static void __stdcall SendCommand(Grabber* self, const char* text);
  static void __stdcall RestartAcquisition(Grabber* self);
  static int32_t __stdcall IsAcquiring(Grabber* self);
  static uint8_t** __stdcall GetGrabberCaps(Grabber* self);
  static uint32_t __stdcall GetGrabberType(Grabber* self);
  static void __cdecl LogText(Grabber* self, int32_t level, const char* text, ...);

  uint8_t* capsPointer_ = nullptr;
  std::vector<std::string> calls_;
};

}  // namespace kd::test
