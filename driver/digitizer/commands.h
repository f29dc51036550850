// The commands that the ZETA and LX drivers install alike.
#pragma once

#include "tessara.h"

namespace kd {

void InstallBoardCommands(DeviceHandle& handle);
void InstallSharedDigitizerCommands(DeviceHandle& handle);

}  // namespace kd
