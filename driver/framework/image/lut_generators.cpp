/*
 * Computes standard look-up table contents for the board, and allocates and frees the buffers of
 * the driver's own copies. The linear and threshold commands only work out two end points and call
 * the WriteLUTStretch slot. WriteLUTStretch and WriteLUT332 fill a temporary table through
 * Generate, which hands it to the WriteLUTEntries slot. Sizes come from the LUT descriptors in the
 * board block, so these must be filled in first.
 */
#include "driver/framework/image/lut_generators.h"

#include <algorithm>
#include <cstdlib>

#include "driver/framework/commands/slots.h"

namespace kd {
namespace {

// Tables 3 to 5 and 6 to 8 are the red, green and blue of two palettes; 9 and 10 stand for a whole
// palette each.
constexpr uint16_t kPalette1 = 3;
constexpr uint16_t kPalette2 = 6;
constexpr uint16_t kWholePalette1 = 9;
constexpr uint16_t kWholePalette2 = 10;
constexpr uint16_t kColours = 3;

uint16_t LastEntry(const DeviceHandle& handle, uint16_t lut) {
  return handle.block->luts[lut].entries - 1;
}

uint16_t TopLevel(const DeviceHandle& handle, uint16_t lut) {
  return handle.block->luts[lut].levels - 1;
}

int32_t RefuseLut(DeviceHandle& handle, uint16_t lut) {
  SetErrorFmt(handle, ErrorCode::OutOfRange, "LUT #%d", lut);
  return 0;
}

// The table is freed on return, so the function in the WriteLUTEntries slot has to copy the
// values, as WriteLUTEntriesLx does.
template <typename Value>
int32_t Generate(DeviceHandle& handle, uint16_t lut, uint16_t entries, Value valueOf) {
  const Buffer<uint16_t> table = MakeBuffer<uint16_t>(entries);
  if (!table) {
    SetErrorIfNone(handle, ErrorCode::OutOfMemory);
    return 0;
  }
  for (uint32_t entry = 0; entry < entries; ++entry) table[entry] = valueOf(entry);
  return CallSlot<Slot::WriteLUTEntries>(handle, lut, 0, entries, table.get());
}

void WriteLUTStretch(DeviceHandle& handle, uint16_t lut, uint16_t x0, uint16_t y0, uint16_t x1,
                     uint16_t y1) {
  if (lut >= KD_LUT_COUNT) return;
  // Each end moves together with its level, so a stretch given from right to left draws the same
  // line. Equal ends stay as they are: the threshold commands need y0 to remain the level below
  // and y1 the level above.
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const uint16_t sized = lut == kWholePalette1   ? kPalette1
                         : lut == kWholePalette2 ? kPalette2
                                                 : lut;
  const uint32_t length = x1 - x0 + 1;
  // Counting both ends spreads the entries evenly over the levels. Entries 0 to 255 over levels 0
  // to 63 give length 256 and levels 64, so entry 4 yields 4 * 64 / 256 = 1 and entry 255 yields
  // 63.
  const uint32_t levels = std::abs(y1 - y0) + 1;
  Generate(handle, lut, handle.block->luts[sized].entries, [&](uint32_t entry) -> uint32_t {
    if (entry < x0) return y0;
    if (entry > x1) return y1;
    const uint32_t fromLowEnd = y0 <= y1 ? entry - x0 : x1 - entry;
    return std::min(y0, y1) + fromLowEnd * levels / length;
  });
}

// These four go through the slot, so that a board's own stretch serves them too.
void WriteLUTLin(DeviceHandle& handle, uint16_t lut) {
  if (lut >= KD_LUT_COUNT) return;
  CallSlot<Slot::WriteLUTStretch>(handle, lut, 0, 0, LastEntry(handle, lut), TopLevel(handle, lut));
}

void WriteLUTLinInv(DeviceHandle& handle, uint16_t lut) {
  if (lut >= KD_LUT_COUNT) return;
  CallSlot<Slot::WriteLUTStretch>(handle, lut, 0, TopLevel(handle, lut), LastEntry(handle, lut), 0);
}

void WriteLUTBin(DeviceHandle& handle, uint16_t lut, uint16_t threshold) {
  if (lut >= KD_LUT_COUNT) return;
  // The entry at the threshold itself gets the lower level. For threshold 100 and 256 levels,
  // entries 0 to 100 become 0 and those from 101 on become 255.
  CallSlot<Slot::WriteLUTStretch>(handle, lut, threshold, 0, threshold, TopLevel(handle, lut));
}

void WriteLUTBinInv(DeviceHandle& handle, uint16_t lut, uint16_t threshold) {
  if (lut >= KD_LUT_COUNT) return;
  CallSlot<Slot::WriteLUTStretch>(handle, lut, threshold, TopLevel(handle, lut), threshold, 0);
}

// The index is a colour with three bits of red, three of green and two of blue.
int32_t WriteLUT332(DeviceHandle& handle, uint16_t lut) {
  struct Component {
    unsigned shift;
    uint32_t maximum;
  };
  constexpr Component kComponents[kColours] = {{5, 7}, {2, 7}, {0, 3}};
  if (lut < kPalette1 || lut >= kPalette1 + kColours) return RefuseLut(handle, lut);
  const Component component = kComponents[lut - kPalette1];
  const LutDescriptor& descriptor = handle.block->luts[lut];
  // Rounded down: with 256 levels, red and green go in steps of 256 / 7 = 36 up to 252, and blue
  // in steps of 85 up to 255.
  const uint32_t step = descriptor.levels / component.maximum;
  return Generate(handle, lut, descriptor.entries, [&](uint32_t entry) {
    return ((entry >> component.shift) & component.maximum) * step;
  });
}

int32_t WriteLUTEgaCol(DeviceHandle& handle, uint16_t lut) {
  constexpr uint16_t kEgaColours = 16;
  static constexpr uint16_t kEga[kColours][kEgaColours] = {
      {0, 0, 0, 0, 112, 112, 252, 52, 252, 0, 36, 0, 252, 176, 112, 196},
      {0, 0, 112, 112, 0, 0, 252, 52, 252, 0, 252, 252, 20, 0, 72, 196},
      {0, 112, 0, 112, 0, 112, 36, 52, 252, 252, 36, 252, 20, 252, 0, 196},
  };
  if (lut < kPalette1 || lut >= kPalette2 + kColours) return RefuseLut(handle, lut);
  // Both palettes take the same colours: table 7 gives (7 - 3) % 3 = 1, the green row.
  return CallSlot<Slot::WriteLUTEntries>(handle, lut, 0, kEgaColours,
                                         kEga[(lut - kPalette1) % kColours]);
}

}  // namespace

void AllocLutBuffers(DeviceHandle& handle, uint32_t sections) {
  for (LutDescriptor& lut : handle.block->luts) {
    lut.values = MakeBuffer<uint16_t>(lut.entries * sections).release();
    if (lut.values) continue;
    // This also visits the tables not reached yet, so their pointers must be null before the loop
    // starts; DescribeBoardLx sees to that.
    FreeLutBuffers(*handle.block);
    return SetErrorIfNone(handle, ErrorCode::OutOfMemory);
  }
}

void FreeLutBuffers(BoardBlock& block) {
  for (LutDescriptor& lut : block.luts) {
    std::free(lut.values);
    // With null here, a second call frees nothing twice, and the LX table commands report a
    // missing buffer.
    lut.values = nullptr;
  }
}

void InstallLutGenerators(DeviceHandle& handle) {
  Install<Slot::WriteLUTLin, WriteLUTLin>(handle);
  Install<Slot::WriteLUTLinInv, WriteLUTLinInv>(handle);
  Install<Slot::WriteLUTBin, WriteLUTBin>(handle);
  Install<Slot::WriteLUTBinInv, WriteLUTBinInv>(handle);
  Install<Slot::WriteLUTStretch, WriteLUTStretch>(handle);
  Install<Slot::WriteLUT332, WriteLUT332>(handle);
  Install<Slot::WriteLUTEgaCol, WriteLUTEgaCol>(handle);
}

}  // namespace kd
