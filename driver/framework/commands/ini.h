// Running a section of command lines, from an INI file or from memory.
#pragma once

#include <cstdint>

#include "tessara.h"

namespace kd {

// `lines` serves when there is no file or it cannot be opened. A failing line does not end the
// section. Returns 0.
int32_t InterpretIni(DeviceHandle& handle, const char* file, const char* const* lines,
                     const char* section);

// Ends the running section after its current line. Returns whether one was running.
bool AbortInterpretIni();

}  // namespace kd
