// What the model's cameras show. machine.h says how it gets into memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kdsim {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// Neither has a zero byte, so a captured pixel stands out from fresh memory.
constexpr Rgb kBlack{16, 16, 16};
constexpr Rgb kWhite{235, 235, 235};

// The frame mark, top left.
constexpr int kMarkBits = 16;
constexpr int kMarkCellWidth = 8;
constexpr int kMarkRows = 16;

constexpr int kMarkWidth = kMarkBits * kMarkCellWidth;
constexpr int kBarWidth = 96;
constexpr int kRampTop = 368;
constexpr int kSlantRows = 32;  // the slanted lines repeat after this many rows
constexpr int kSlantStep = 4;   // and move so many columns from one row to the next
constexpr Rgb kSlantColour{200, 120, 40};

// Rows of one band are the same wherever no slanted line crosses them.
enum class Band { Above, Mark, Bars, Ramp };

constexpr Band BandOf(int y) {
  if (y < 0) return Band::Above;
  if (y < kMarkRows) return Band::Mark;
  return y < kRampTop ? Band::Bars : Band::Ramp;
}

// The slanted lines cross the bars and the ramp, but not the frame mark.
constexpr bool OnSlant(int x, int y) {
  if (x < 0 || y < 0 || (y < kMarkRows && x < kMarkWidth)) return false;
  return (x / kSlantStep + y) % kSlantRows == 0;
}

// The picture without its slanted lines. Colour bars, which each input (1, 2, ...) starts with
// another colour, lie above a grey ramp; the frame mark is the low bits of the frame number,
// highest first, white for 1.
constexpr Rgb Background(int input, int x, Band band, uint32_t frame) {
  if (x < 0 || band == Band::Above) return kBlack;
  if (band == Band::Mark && x < kMarkWidth) {
    return (frame >> (kMarkBits - 1 - x / kMarkCellWidth)) & 1 ? kWhite : kBlack;
  }
  if (band == Band::Ramp) {
    const auto level = static_cast<uint8_t>(x < 640 ? x * 2 / 5 : 255);
    return {level, level, level};
  }
  // White, yellow, cyan, green, magenta, red, blue, black.
  const int bar = x / kBarWidth + input - 1;
  return {bar & 2 ? kBlack.red : kWhite.red, bar & 4 ? kBlack.green : kWhite.green,
          bar & 1 ? kBlack.blue : kWhite.blue};
}

// The pixel in column x and frame row y. Swapped fields make the slanted lines jagged.
constexpr Rgb Picture(int input, int x, int y, uint32_t frame) {
  return OnSlant(x, y) ? kSlantColour : Background(input, x, BandOf(y), frame);
}

constexpr uint8_t Grey(Rgb c) { return (77 * c.red + 150 * c.green + 29 * c.blue) >> 8; }
constexpr uint8_t ChromaU(Rgb c) { return 128 + (c.blue - Grey(c)) / 2; }
constexpr uint8_t ChromaV(Rgb c) { return 128 + (c.red - Grey(c)) / 2; }
constexpr uint16_t Rgb555(Rgb c) { return (c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3; }
constexpr uint32_t Rgb32(Rgb c) { return c.red << 16 | c.green << 8 | c.blue; }

// The frame number in the first line of a captured field, unscaled and through rising tables.
inline uint32_t FrameMark(const void* line, size_t bytesPerPixel) {
  constexpr int kThreshold = 200;  // for the sum of a cell's first two bytes, in every format
  const auto* cell = static_cast<const uint8_t*>(line);
  uint32_t frame = 0;
  for (int bit = 0; bit < kMarkBits; ++bit, cell += kMarkCellWidth * bytesPerPixel) {
    frame = frame << 1 | (cell[0] + cell[1] > kThreshold);
  }
  return frame;
}

}  // namespace kdsim
