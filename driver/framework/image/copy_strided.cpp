/*
 * Copies a run of pixels whose steps may differ on the two sides, choosing the simplest form that
 * fits: one block move when both sides are packed, a fill for one repeated byte, otherwise a loop
 * over pixels.
 */
#include "driver/framework/image/copy_strided.h"

#include <cstring>

namespace kd {
namespace {

// With its size known at compile time, a pixel is one or two moves.
template <int32_t size>
void CopyPixels(uint8_t* destination, int32_t destinationStep, const uint8_t* source,
                int32_t sourceStep, int32_t count) {
#pragma GCC unroll 4
  for (int32_t i = 0; i < count; ++i) {
    std::memcpy(destination + i * destinationStep, source + i * sourceStep, size);
  }
}

}  // namespace

void CopyStrided(uint8_t* destination, int32_t destinationStep, const uint8_t* source,
                 int32_t sourceStep, int32_t pixelSize, int32_t count) {
  // A negative count would turn into a huge size in the memmove and memset below.
  if (count <= 0 || pixelSize <= 0) return;
  if (destinationStep == pixelSize && sourceStep == pixelSize) {
    std::memmove(destination, source, static_cast<size_t>(pixelSize) * count);
    return;
  }
  if (pixelSize == 1 && sourceStep == 0 && destinationStep == 1) {
    std::memset(destination, *source, count);
    return;
  }
  switch (pixelSize) {
    case 2:
      return CopyPixels<2>(destination, destinationStep, source, sourceStep, count);
    case 3:
      return CopyPixels<3>(destination, destinationStep, source, sourceStep, count);
    case 4:
      return CopyPixels<4>(destination, destinationStep, source, sourceStep, count);
    case 1:
      return CopyPixels<1>(destination, destinationStep, source, sourceStep, count);
    default:
      // Any other size goes over byte by byte: an 8-byte pixel is a packed run of eight one-byte
      // pixels.
      for (int32_t i = 0; i < count; ++i) {
        CopyPixels<1>(destination + i * destinationStep, 1, source + i * sourceStep, 1, pixelSize);
      }
  }
}

}  // namespace kd
