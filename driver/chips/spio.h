// SPIO ports: latches of control bits, or a byte of status bits.
#pragma once

#include "driver/chips/chip.h"

namespace kd {

enum class SpioDirection { Read = 1, Write = 2 };

// A request uses one value and no register number. A write port cannot be read back, so reading it
// gives the whole value that was last written.
Chip CreateSpioChip(uint8_t address, SpioDirection direction);

// Sets the whole port, always through its base address.
void SpioSetValue(DeviceHandle& handle, ChipObject& chip, uint16_t value);

}  // namespace kd
