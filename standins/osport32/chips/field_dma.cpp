#include "standins/osport32/chips/field_dma.h"

#include <algorithm>
#include <bitset>
#include <cstring>

namespace kdsim {
namespace {

constexpr uint8_t kNoChroma = 128;

// The picture has few different rows, so each is rendered once for a plane and then copied.
constexpr int kRowPatterns = 1 + kMarkRows + 2 * kSlantRows;

int RowPattern(int y) {
  if (y < kMarkRows) return std::max(y, -1) + 1;
  return 1 + kMarkRows + y % kSlantRows + (y < kRampTop ? 0 : kSlantRows);
}

// 0 for a packed layout.
int PixelsPerChroma(Layout layout) {
  if (layout == Layout::Planar2) return 2;
  if (layout == Layout::Planar4) return 4;
  return layout == Layout::Planar16 ? 16 : 0;
}

int BytesPerPixel(Layout layout) {
  if (layout == Layout::Rgb32) return 4;
  return layout == Layout::Word || layout == Layout::Yuv ? 2 : 1;
}

uint32_t LineBytes(const FieldDma& dma, int plane) {
  const int width = dma.raster.columns.count;
  if (plane == 0) return width * BytesPerPixel(dma.layout);
  const int step = PixelsPerChroma(dma.layout);
  return step ? width / step : 0;
}

uint32_t LineAddress(const FieldDma& dma, int plane, int line) {
  return dma.start[plane] + line * (LineBytes(dma, plane) + dma.skip[plane]);
}

void RenderLine(const FieldDma& dma, const FrontEnd& frontEnd, uint32_t frame, int plane, int y,
                uint8_t* out) {
  const Raster& raster = dma.raster;
  const auto chroma = [&](Rgb colour, bool v) {
    if (raster.monochrome) return kNoChroma;
    return v ? ChromaV(colour) : ChromaU(colour);
  };
  const int step = plane == 0 ? 1 : PixelsPerChroma(dma.layout);
  const int size = BytesPerPixel(dma.layout);
  for (int i = 0; i < raster.columns.count; i += step, out += size) {
    const Rgb colour = Picture(raster.input, raster.columns.positions[i], y, frame);
    uint32_t pixel =
        plane == 0 ? frontEnd.Encode(colour, dma.layout, i) : chroma(colour, plane == 2);
    if (dma.layout == Layout::Yuv) pixel |= chroma(colour, i % 2) << 8;
    std::memcpy(out, &pixel, sizeof pixel);  // the next pixel overwrites the excess
  }
}

}  // namespace

bool FieldDma::Overruns() const {
  for (int plane = 0; plane < kPlanes; ++plane) {
    const uint64_t bytes = LineBytes(*this, plane);
    for (int line = 0; bytes > 0 && line < raster.rows.count; ++line) {
      if (LineAddress(*this, plane, line) + bytes > limit) return true;
    }
  }
  return false;
}

bool FieldDma::Run(const FrontEnd& frontEnd, uint32_t frame, Ledger& ledger) const {
  static uint8_t patterns[kRowPatterns][sizeof(uint32_t) * std::size(Axis{}.positions)];
  const Item* block = nullptr;

  for (int plane = 0; plane < kPlanes; ++plane) {
    std::bitset<kRowPatterns> rendered;
    const uint32_t bytes = LineBytes(*this, plane);
    for (int line = 0; bytes > 0 && line < raster.rows.count; ++line) {
      const uint32_t address = LineAddress(*this, plane, line);
      if (address >= limit) break;
      const auto size = static_cast<uint32_t>(std::min<uint64_t>(bytes, limit - address));
      if (!block || !block->Holds(address, size)) block = ledger.Holding(address, size);
      if (!block) {
        ledger.Violation("DMA of %u bytes to 0x%08X, outside the memory handed out", size, address);
        return false;
      }

      const int y = raster.rows.positions[line];
      const int pattern = RowPattern(y);
      if (!rendered[pattern]) RenderLine(*this, frontEnd, frame, plane, y, patterns[pattern]);
      rendered[pattern] = true;
      std::memcpy(block->bytes + (address - block->physical), patterns[pattern], size);
    }
  }
  return true;
}

}  // namespace kdsim
