// The headers of the image files. All numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kd {

#pragma pack(push, 1)

struct KdiffHeader {
  char magic[6] = "KDIFF";
  uint8_t reserved6[26] = {};
  uint16_t colourMode = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t reserved38 = 0;
  uint16_t bytesPerPixel = 0;
  uint8_t reserved42[200] = {};
};
static_assert(sizeof(KdiffHeader) == 242 && offsetof(KdiffHeader, colourMode) == 32 &&
              offsetof(KdiffHeader, bytesPerPixel) == 40);

// The file header and the information header in one.
struct BmpHeader {
  char magic[2] = {'B', 'M'};
  uint32_t fileSize = 0;
  uint16_t reserved[2] = {};
  uint32_t pixelOffset = 0;
  uint32_t infoSize = 40;
  int32_t width = 0;
  int32_t height = 0;  // positive: the bottom row comes first
  uint16_t planes = 1;
  uint16_t bitsPerPixel = 0;
  uint32_t compression = 0;
  uint32_t imageSize = 0;
  int32_t resolution[2] = {};
  uint32_t coloursUsed = 0;
  uint32_t coloursImportant = 0;
};
static_assert(sizeof(BmpHeader) == 54 && offsetof(BmpHeader, infoSize) == 14 &&
              offsetof(BmpHeader, imageSize) == 34);

#pragma pack(pop)

}  // namespace kd
