// The host's image descriptor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kd {

constexpr uint16_t IMG_GREYSCALE = 4;

struct TIMAGE {
  uint8_t* data;
  uint32_t reserved4;
  uint32_t pitch;  // bytes per line
  uint32_t width;
  uint32_t height;
  uint32_t reserved20[2];
  uint16_t bytesPerPixel;
  uint16_t flags;
  uint16_t bitsPerPixel;
  uint16_t reserved34;
};
// Holds only with 4-byte pointers: data and the six 32-bit words after it take 28 bytes, and the
// four 16-bit fields bring that to 36. An 8-byte pointer would stop the build here.
static_assert(sizeof(TIMAGE) == 36 && offsetof(TIMAGE, pitch) == 8 &&
              offsetof(TIMAGE, width) == 12 && offsetof(TIMAGE, height) == 16 &&
              offsetof(TIMAGE, bytesPerPixel) == 28 && offsetof(TIMAGE, flags) == 30 &&
              offsetof(TIMAGE, bitsPerPixel) == 32);

}  // namespace kd
