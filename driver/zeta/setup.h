// The ZETA board's steps of INITBOARD.
#pragma once

#include "tessara.h"

namespace kd {

const char* IdentifyZeta(DeviceHandle& handle);
void DigitizerSetup(DeviceHandle& handle);

}  // namespace kd
