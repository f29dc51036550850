// The pixel, row, column and block commands that work straight on a bank's memory.
#pragma once

#include "tessara.h"

namespace kd {

void InstallDirectAccess(DeviceHandle& handle);

}  // namespace kd
