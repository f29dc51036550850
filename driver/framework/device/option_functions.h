// The driver options, which an INI file sets through user functions.
#pragma once

#include <cstdint>

#include "tessara.h"

namespace kd {

void RegisterOptionFunctions();

// A negative bus or slot means the handle's own board.
void SetPCILatency(DeviceHandle& handle, int16_t bus, int16_t slot, int32_t latency);

}  // namespace kd
