// A line as a host or an INI file gives it. Also the home of the two interpreter exports.
#pragma once

#include "tessara.h"

namespace kd {

// Cuts the comment off the line and runs the rest. False when no command took it; saying so is up
// to the caller.
bool InterpretLine(DeviceHandle& handle, char* line);

}  // namespace kd
