// What the DX board digitises: inputs, video modes, levels, analog values and look-up modes.
#pragma once

#include "tessara.h"

namespace kd {

void InstallFrontEndCommandsDx(DeviceHandle& handle);

}  // namespace kd
