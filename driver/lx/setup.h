// The LX board's steps of INITBOARD.
#pragma once

#include "tessara.h"

namespace kd {

// Tells the three variants apart. A board whose EEPROM did not answer is an LX-A, and no error.
const char* IdentifyLx(DeviceHandle& handle);
void DigitizerSetupLx(DeviceHandle& handle);

}  // namespace kd
