#include "standins/osport32/chips/field_dma.h"

#include <algorithm>
#include <bitset>
#include <cstring>

namespace kdsim {
namespace {

constexpr uint8_t kNoChroma = 128;

// The picture has few different rows, so each is rendered once for a plane and then copied.
constexpr int kRowPatterns = 1 + kMarkRows + 2 * kSlantRows;
constexpr int kBands = 4;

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

// The model passes colours between its functions as Rgb32() words: the address checker gives every
// function that takes a colour as a whole, through memory, a frame of its own.
constexpr Rgb Unpacked(uint32_t rgb) {
  return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
          static_cast<uint8_t>(rgb)};
}

// A pixel's bytes, lowest first. Stored one by one: the address checker turns every copy of
// memory into a call of its own, which would cost more than the pixel.
[[gnu::always_inline]] inline void Put(uint8_t* at, uint32_t pixel, int size) {
  for (int byte = 0; byte < size; ++byte) at[byte] = static_cast<uint8_t>(pixel >> 8 * byte);
}

// The rows of one plane of a field. Each band's row is rendered once, and a row is its band's with
// the pixels drawn over that a slanted line crosses. Those lie among the columns of one phase of
// the slant, which repeats every kSlantRows rows and every kSlantStep * kSlantRows columns.
class Rows {
 public:
  Rows(const FieldDma& dma, const FrontEnd& frontEnd, uint32_t frame, int plane)
      : dma_(dma),
        frontEnd_(frontEnd),
        frame_(frame),
        plane_(plane),
        step_(plane == 0 ? 1 : PixelsPerChroma(dma.layout)),
        size_(plane == 0 ? BytesPerPixel(dma.layout) : 1),
        slant_{Pixel(Rgb32(kSlantColour), 0), Pixel(Rgb32(kSlantColour), 1)} {
    const Axis& columns = dma.raster.columns;
    std::array<int, kSlantRows + 1> counts{};
    for (int i = 0; i < columns.count; i += step_) {
      if (columns.positions[i] >= 0) ++counts[Phase(columns.positions[i]) + 1];
    }
    for (int phase = 0; phase < kSlantRows; ++phase) counts[phase + 1] += counts[phase];
    phaseBegin_ = counts;
    for (int i = 0; i < columns.count; i += step_) {
      if (columns.positions[i] >= 0) byPhase_[counts[Phase(columns.positions[i])]++] = i;
    }
  }

  const uint8_t* Row(int y) {
    const int pattern = RowPattern(y);
    if (rendered_[pattern]) return patterns_[pattern];
    const Band band = BandOf(y);
    const uint8_t* background = BandRow(band);
    uint8_t* out = patterns_[pattern];
    std::memcpy(out, background, LineBytes(dma_, plane_));
    if (band != Band::Above) {
      const int phase = (kSlantRows - y % kSlantRows) % kSlantRows;
      for (int at = phaseBegin_[phase]; at < phaseBegin_[phase + 1]; ++at) {
        const int i = byPhase_[at];
        if (OnSlant(dma_.raster.columns.positions[i], y)) {
          Put(out + i / step_ * size_, slant_[i % 2], size_);
        }
      }
    }
    rendered_[pattern] = true;
    return out;
  }

 private:
  // Set in the key of every colour, so that an entry that holds none matches no colour.
  static constexpr uint32_t kKnown = 1 << 24;

  struct Encoded {
    uint32_t colour;
    uint32_t pixel;
  };

  static int Phase(int x) { return x / kSlantStep % kSlantRows; }

  uint32_t Pixel(uint32_t rgb, int i) {
    if (plane_ > 0) return Chroma(rgb, plane_ == 2);
    uint32_t pixel = Encode(rgb, i);
    if (dma_.layout == Layout::Yuv) pixel |= uint32_t{Chroma(rgb, i % 2)} << 8;
    return pixel;
  }

  uint8_t Chroma(uint32_t rgb, bool v) const {
    if (dma_.raster.monochrome) return kNoChroma;
    return v ? ChromaV(Unpacked(rgb)) : ChromaU(Unpacked(rgb));
  }

  // Neighbours mostly have the same colour, and the front end's tables are far slower to consult
  // than a comparison.
  uint32_t Encode(uint32_t rgb, int i) {
    Encoded& last = encoded_[i % 2];
    if (const uint32_t key = rgb | kKnown; last.colour != key) Learn(last, key, i);
    return last.pixel;
  }

  // Apart: the front end takes the colour as a whole.
  [[gnu::noinline]] void Learn(Encoded& entry, uint32_t key, int i) {
    entry.colour = key;
    entry.pixel = frontEnd_.Encode(Unpacked(key), dma_.layout, i);
  }

  const uint8_t* BandRow(Band band) {
    const auto index = static_cast<int>(band);
    uint8_t* out = backgrounds_[index];
    if (backgroundRendered_[index]) return out;
    const Raster& raster = dma_.raster;
    for (int i = 0; i < raster.columns.count; i += step_, out += size_) {
      const Rgb colour = kdsim::Background(raster.input, raster.columns.positions[i], band, frame_);
      Put(out, Pixel(Rgb32(colour), i), size_);
    }
    backgroundRendered_[index] = true;
    return backgrounds_[index];
  }

  static constexpr size_t kRowBytes = sizeof(uint32_t) * std::size(Axis{}.positions);
  // Large, and used by one field at a time: the model's lock is held while a field runs.
  static inline uint8_t patterns_[kRowPatterns][kRowBytes];
  static inline uint8_t backgrounds_[kBands][kRowBytes];
  static inline std::array<int16_t, std::size(Axis{}.positions)> byPhase_;

  const FieldDma& dma_;
  const FrontEnd& frontEnd_;
  const uint32_t frame_;
  const int plane_;
  const int step_;
  const int size_;
  std::array<Encoded, 2> encoded_{};     // for even and odd columns
  const std::array<uint32_t, 2> slant_;  // the slanted lines' pixel, for even and odd columns
  std::array<int, kSlantRows + 1> phaseBegin_{};
  std::bitset<kRowPatterns> rendered_;
  std::bitset<kBands> backgroundRendered_;
};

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
  const Item* block = nullptr;

  for (int plane = 0; plane < kPlanes; ++plane) {
    const uint32_t bytes = LineBytes(*this, plane);
    if (bytes == 0) continue;
    Rows rows(*this, frontEnd, frame, plane);
    for (int line = 0; line < raster.rows.count; ++line) {
      const uint32_t address = LineAddress(*this, plane, line);
      if (address >= limit) break;
      const auto size = static_cast<uint32_t>(std::min<uint64_t>(bytes, limit - address));
      if (!block || !block->Holds(address, size)) block = ledger.Holding(address, size);
      if (!block) {
        ledger.Violation("DMA of %u bytes to 0x%08X, outside the memory handed out", size, address);
        return false;
      }
      std::memcpy(block->bytes + (address - block->physical), rows.Row(raster.rows.positions[line]),
                  size);
    }
  }
  return true;
}

}  // namespace kdsim
