// SELCOLORMODE: from a colour mode to the format of a DMA program.
#pragma once

#include <cstdint>

#include "driver/framework/bridge/color_format.h"
#include "tessara.h"

namespace kd {

struct ColorModeChange {
  uint16_t previous;
  uint16_t mode;
  ColorFormat format;  // None for a mode without one
};

// The board's part, before the format is stored. Returns the format to use, or None to refuse it.
using PrepareColorMode = ColorFormat (*)(DeviceHandle& handle, const ColorModeChange& change);

// Returns the previous mode. `prepare` may be null.
uint16_t SelectColorMode(DeviceHandle& handle, uint16_t word, PrepareColorMode prepare);

}  // namespace kd
