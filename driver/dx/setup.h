// The DX board's steps of INITBOARD.
#pragma once

#include "driver/dx/dx.h"

namespace kd {

// Resets the bridge and brings up the decoder and the DAC.
Status CreateHardwareResourcesDx(DeviceHandle& handle, HardwareResources& hardware);
const char* IdentifyDx(DeviceHandle& handle);
void SetInitialModesDx(DeviceHandle& handle);

}  // namespace kd
