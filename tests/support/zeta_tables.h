// What the tests and the fuzzers know of the ZETA's colour-conversion tables: which set
// SELCOLORMODE loads for a mode. The driver loads a set only where another one was loaded last.
// The modes that convert the colour space index the wide tables with the 5-5-5 value of a pixel.
#pragma once

#include <cstdint>

namespace kdtest {

enum class ZetaTables { Kept, Linear, Identity, Ramp555, Off };

// The bit of a colour mode that selects the display's program instead of the capture's.
inline constexpr uint32_t kModeForDisplay = 0x8000;

constexpr ZetaTables ZetaTablesOf(uint32_t mode) {
  switch (mode & ~kModeForDisplay) {
    case 7:
    case 10:
    case 11:
      return ZetaTables::Identity;
    case 8:
      return ZetaTables::Linear;
    case 15:
      return ZetaTables::Ramp555;
    case 17:
      return ZetaTables::Off;
    default:
      return ZetaTables::Kept;
  }
}

// The sets of 32,768 entries, loaded bit by bit over the serial bus.
constexpr bool IsWide(ZetaTables tables) {
  return tables == ZetaTables::Identity || tables == ZetaTables::Ramp555;
}

}  // namespace kdtest
