// The driver's trace: one log device for the whole library.
//
// A text that begins with "+" indents the lines after it and one with "-" ends that. A text that
// begins with a blank continues the line before and gets no time stamp. "$time", "$flush",
// "$delay", "$dup" and "$sync" set that option from the first argument.
#pragma once

#include <cstdint>

#include "driver/framework/base/text.h"

namespace kd {

// "NULL", "SCREEN", "WINSCREEN", "TWSCREEN", "DBWIN" or the name of a file.
void OpenLogDevice(const char* name);
void CloseLogDevice();

// A KdPrintFunction: the kernel-driver layer and hosts log through it too.
KD_PRINTF(1) int LogPrint(const char* format, ...);
KD_PRINTF(2) void LogPrintLevel(int level, const char* format, ...);

// The mask has one bit for each kind of device and silences it. Both return the previous mask.
uint16_t SetLogMaskBits(uint16_t bits);
uint16_t ClearLogMaskBits(uint16_t bits);
// Returns whether output was enabled.
bool EnableLogOutput(bool enable);

}  // namespace kd
