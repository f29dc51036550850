// The code of the base class TFunction, as the library plugbase exports it.
#pragma once

#include <cstdint>

#include "plugins/host/image.h"

namespace kd {

class TFunction;

extern "C" {
void __stdcall FunctionConstruct(TFunction* function, const char* name);
void __stdcall FunctionDestruct(TFunction* function);
int32_t __stdcall FunctionGetVersion(TFunction* function);
const char* __stdcall FunctionGetName(TFunction* function);
int32_t __stdcall FunctionCalculateImage(TFunction* function, const TIMAGE* input, TIMAGE* output);
TIMAGE* __stdcall FunctionCreateOutputImage(TFunction* function, const TIMAGE* input);
int32_t __stdcall FunctionHasDialog(TFunction* function);
}

}  // namespace kd
