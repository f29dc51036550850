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

// The capture program is created in one format whatever mode the board block holds: the default, or
// a mode that was chosen before there was a program or chips. The digitizer set-up calls this once
// it is done, so that the board captures in the mode that it reports, with the mode's set-up run.
void ApplyColorModeInForce(DeviceHandle& handle, PrepareColorMode prepare);

}  // namespace kd
