// What the ZETA board looks at: inputs, sync, clock source, filters, levels and digital outputs.
#pragma once

#include <cstdint>

#include "driver/zeta/zeta.h"

namespace kd {

void InstallFrontEndCommands(DeviceHandle& handle);

// For kDigitizerBoard.
void ApplyVideoMode(DeviceHandle& handle, VideoMode mode, uint16_t word);

}  // namespace kd
