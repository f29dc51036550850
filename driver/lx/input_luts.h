// The input look-up-table chips, one for each digitiser channel, with 16 tables each.
#pragma once

#include <cstdint>

#include "driver/lx/lx.h"

namespace kd {

constexpr uint32_t kIlutEntries = 256;

// Reading gives a byte from the read address; the tables are not written through requests.
Chip CreateIlutChip(uint8_t readAddress, uint8_t writeAddress);

void InstallLutCommandsLx(DeviceHandle& handle);

}  // namespace kd
