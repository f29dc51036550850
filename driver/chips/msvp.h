// The mc44011s video processor ("MSVP"), a real I2C device with write-only registers.
#pragma once

#include "driver/chips/chip.h"

namespace kd {

constexpr uint16_t kMsvpFirstRegister = 119;

// Reads and field writes work on a shadow of registers 119 to 150; other registers read as 0 and
// can only be written whole.
Chip CreateMsvpChip(uint8_t address);

}  // namespace kd
