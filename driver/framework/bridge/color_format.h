// The pixel layouts that the bridge can write.
#pragma once

#include <cstdint>
#include <iterator>

namespace kd {

// A host can store any number as a format; a snap refuses those without a table row.
enum class ColorFormat : uint16_t {
  Rgb16 = 0,
  Rgb32 = 1,
  Yuv422 = 2,
  Planar16 = 3,  // two further planes, each a 16th of the first
  Planar4 = 4,
  Planar2 = 5,
  Grey = 6,
  None = 99,
};

// Pixel sizes are in 16ths of a byte.
constexpr unsigned kPixelSizeShift = 4;

struct ColorFormatEntry {
  bool packed;  // one plane
  int32_t pixelSize;
  int32_t reducedPixelSize;  // of planes 1 and 2
  uint32_t modeWord;         // for MODE_E and MODE_O
};

inline constexpr ColorFormatEntry kColorFormatTable[] = {
    {true, 32, 0, 0xEEEEEE01},   // Rgb16
    {true, 64, 0, 0x39393900},   // Rgb32
    {true, 32, 0, 0xEEEEEE41},   // Yuv422
    {false, 16, 1, 0xAAAAFFC3},  // Planar16
    {false, 16, 4, 0xAAAAFFC2},  // Planar4
    {false, 16, 8, 0xAAAAFFC1},  // Planar2
    {true, 16, 0, 0xEEEEEE01},   // Grey
};

constexpr const ColorFormatEntry* GetColorFormat(ColorFormat format) {
  const auto row = static_cast<size_t>(format);
  return row < std::size(kColorFormatTable) ? &kColorFormatTable[row] : nullptr;
}

}  // namespace kd
