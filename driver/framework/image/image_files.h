// SAVEIMAGE and LOADIMAGE. Both move the image through the row slots, a row at a time.
#pragma once

#include "tessara.h"

namespace kd {

void InstallImageFiles(DeviceHandle& handle);

}  // namespace kd
