// The serial DACs for gain, offset and reference voltages.
#pragma once

#include "driver/chips/chip.h"

namespace kd {

enum class TlcDacType { Tlc5620, Tlc5628 };  // four channels, eight channels

// The registers are the channels, and only whole ones count. Values are 0 to 511; reading gives the
// last value asked for. The board raises the DAC's load strobe around a write.
Chip CreateTlcDacChip(uint8_t address, TlcDacType type);

}  // namespace kd
