// What the LX board looks at: inputs, clock source, coupling, filters, levels and digital outputs.
#pragma once

#include <cstdint>

#include "driver/lx/lx.h"

namespace kd {

void InstallFrontEndCommandsLx(DeviceHandle& handle);

// For kDigitizerBoard.
void ApplyVideoModeLx(DeviceHandle& handle, VideoMode mode, uint16_t word);

void InitDigIOLx(DeviceHandle& handle, uint16_t setup);

}  // namespace kd
