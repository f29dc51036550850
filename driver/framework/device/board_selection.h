// How a host chooses the board that INITBOARD opens: by number or by location, whichever came last.
// Until INITBOARD, the handle's access information holds the choice.
#pragma once

#include <cstdint>

#include "driver/framework/bridge/hardware_resources.h"

namespace kd {

uint32_t SetMemBase(DeviceHandle& handle, uint16_t location, uint32_t base, uint32_t displayMode);
void SetFrameBufferOffset(DeviceHandle& handle, uint32_t displayMode);
void SelBoard(DeviceHandle& handle, int32_t number);

// Uses the choice up. Fails when there is no board of the chosen number.
Status TakeBoardSelection(DeviceHandle& handle, OsModule* module, BoardSelection& selection);

}  // namespace kd
