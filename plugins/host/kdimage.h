// What reformat uses of the image library. kdimage.def has the ordinals.
#pragma once

#include "plugins/host/image.h"

namespace kd {
extern "C" {

TIMAGE* __stdcall ImgCreate(uint32_t width, uint32_t height, uint16_t bitsPerPixel,
                            uint16_t bytesPerPixel, uint32_t zero);
TIMAGE* __stdcall ImgCreateFrom(const TIMAGE* image);
// Tells the library that the header was rewritten.
int32_t __stdcall ImgUpdate(TIMAGE* image);
}
}  // namespace kd
