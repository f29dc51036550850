// What the files with the layer's C functions share.
#pragma once

#include "standins/osport32/layer/computer.h"

// On Windows, osport32.def exports them.
#ifdef _WIN32
#define OS_EXPORT(result) extern "C" __attribute__((stdcall)) result
#else
#define OS_EXPORT(result) extern "C" __attribute__((stdcall, visibility("default"))) result
#endif

namespace kdsim {

using PrintFunction = int (*)(const char* format, ...);

// Notes a violation unless `owner` is the context or an open module.
void CheckOwner(Computer& computer, const void* owner, const char* caller);

// What a poll of the tick costs. It depends on whether the layer sees register accesses.
extern const Nanoseconds kTickPollCost;

}  // namespace kdsim
