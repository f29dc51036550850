// Takes one picture with the driver that an INI file names.
#pragma once

#include <string>

#include "forms/bitmap.h"

namespace kd::standin {

// Raises an Exception, with the driver's error code and text if the failure is the driver's.
TBitmap CapturePicture(const std::string& iniFile);

}  // namespace kd::standin
