// Capturing on the DX board, where the bridge's own capture bits decide which fields are taken.
#pragma once

#include "tessara.h"

namespace kd {

void InstallSnapCommandsDx(DeviceHandle& handle);

}  // namespace kd
