// Telling the host and the log where an initialised board's memory is.
#pragma once

#include "driver/framework/bridge/hardware_resources.h"

namespace kd {

// Also fills the handle's access arrays.
void LogAccessInformation(DeviceHandle& handle, const HardwareResources& hardware);

}  // namespace kd
