// What the plug-ins use of the host's grabber object.
#pragma once

#include <cstdint>

#include "forms/operation_table.h"

namespace kd {

// The leading part of the capability record.
struct GrabberCaps {
  uint8_t reserved0;
  uint8_t bits;
};

enum class LogLevel : int32_t { Error = 1, Trace = 4 };

class TGrabber : public ForeignObject {
 public:
  void RefreshImage() { Call<void>(9); }
  void SendCommand(char* text) { Call<void>(17, text); }
  void RestartAcquisition() { Call<void>(18); }
  bool IsAcquiring() { return Call<int32_t>(26) != 0; }
  const GrabberCaps* const* GetGrabberCaps() { return Call<const GrabberCaps* const*>(29); }
  uint8_t GetGrabberType() { return Call<uint8_t>(63); }
  // The grabber takes `text` as a print format.
  void LogText(LogLevel level, const char* text) {
    OperationAt<void(__cdecl*)(void*, LogLevel, const char*, ...)>(114)(this, level, text);
  }
};

}  // namespace kd
