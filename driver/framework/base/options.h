// The option words of a driver library, shared by all its boards.
#pragma once

#include <array>
#include <cstdint>

namespace kd {

struct DriverOptions {
  std::array<int32_t, 4> reported;  // only GETDEVICEINFO looks at these
  bool sportSlowMode;
  int32_t boardNumber;  // for the next INITBOARD; 0 means the first board
  uint32_t disabledChecks;
  int32_t forcedBitsPerPixel;  // 0: as the display reports it
  uint32_t displayBytes;       // 0: as the display reports it
};

inline constinit DriverOptions driverOptions{};

inline bool PixelClockChecked() { return (driverOptions.disabledChecks & 1) == 0; }

// Any index but those of the reported words clears them and gives -1.
inline int32_t GetDriverOption(int32_t index) {
  if (static_cast<size_t>(index) < driverOptions.reported.size()) {
    return driverOptions.reported[index];
  }
  driverOptions.reported = {};
  return -1;
}

}  // namespace kd
