// The image commands that every handle starts with. They reach memory only through other slots.
#pragma once

#include "tessara.h"

namespace kd {

void InstallDefaultAccess(DeviceHandle& handle);

}  // namespace kd
