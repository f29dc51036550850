// What passes between a board's video front end and its bridge.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "standins/osport32/picture.h"

namespace kdsim {

enum class Layout { Grey, Word, Rgb32, Yuv, Planar2, Planar4, Planar16 };

// The columns or the rows of the picture that a field is made of.
struct Axis {
  int count = 0;
  std::array<int16_t, 4096> positions{};

  void Add(int position) { positions[count++] = static_cast<int16_t>(position); }
};

struct Raster {
  int input = 0;
  bool monochrome = false;
  Axis columns;
  Axis rows;
};

// A packed pixel as it is without look-up tables. Other layouts get their grey value.
constexpr uint32_t Pack(Rgb colour, Layout layout) {
  if (layout == Layout::Word) return Rgb555(colour);
  return layout == Layout::Rgb32 ? Rgb32(colour) : Grey(colour);
}

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Adds the current field to an empty raster.
  virtual void Scan(Raster& raster) const = 0;
  // What really arrives when the bridge expects `layout`; nothing if the two do not go together.
  // The bridge cannot tell Grey from Word: the front end decides from its own state.
  virtual std::optional<Layout> Deliver(Layout layout) const = 0;
  // Pack(), through the board's tables. Of the column, only whether it is odd may count.
  virtual uint32_t Encode(Rgb colour, Layout layout, int column) const = 0;
};

}  // namespace kdsim
