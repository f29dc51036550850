// The pixel, row, column and block commands that work straight on a bank's memory.
#pragma once

#include <cstdint>

#include "tessara.h"

namespace kd {

void InstallDirectAccess(DeviceHandle& handle);

// Whether a place relative to the area of interest lies inside it.
bool InAoi(const DeviceHandle& handle, int32_t x, int32_t y);

// Whether the handle still reads rows through these commands, which judge a bank and an origin,
// rather than through a host's own pixel handlers.
bool ReadsRowsDirectly(const DeviceHandle& handle);

}  // namespace kd
