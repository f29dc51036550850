// The ZETA board: RGB, with a second LCA for look-up tables and colour space, and optionally a
// video processor for composite and luma/chroma signals.
#pragma once

#include <cstdint>

#include "driver/digitizer/digitizer.h"

namespace kd {

constexpr size_t kZetaLca1Chip = 6;
constexpr size_t kZetaMsvpChip = 7;

// The inputs of each kind of signal. Composite and luma/chroma signals go through the video
// processor; RGB ones bypass it.
constexpr uint16_t kRgbInputs = 2;
constexpr uint16_t kCompositeInputs = 8;
constexpr uint16_t kLumaChromaInputs = 4;

// The first of three DAC channels, one for each colour component.
constexpr uint16_t kZetaGainChannel = 0;
constexpr uint16_t kZetaOffsetChannel = 4;

// Of the tables in LCA 1, 0 to 2 have 256 entries. Table 3 maps 5-5-5 colours to bytes; the wide
// one, the one table with 16-bit values, maps them to words.
constexpr uint16_t kLut555 = 3;
constexpr uint16_t kWideLut = 15;

// Which tables SELCOLORMODE loaded last.
enum class ColourLutState { None, Linear, Identity, Ramp555 };

struct ZetaData : DigitizerData {
  ZetaData() {
    CopyText(lcaFileNames[0], "ZETA1.BIN");
    CopyText(lcaFileNames[1], "ZETA2.BIN");
    dacDefaults = {408, 408, 408, 0, 127, 127, 127, 163};
  }

  uint16_t syncInput = 0;
  uint16_t cscOverride = 0;
  ColourLutState colourLuts = ColourLutState::None;
};

inline ZetaData& ZetaOf(const DeviceHandle& handle) {
  return static_cast<ZetaData&>(DataOf(handle));
}

inline ChipObject& Lca1Of(const DeviceHandle& handle) {
  return *ZetaOf(handle).chips[kZetaLca1Chip];
}

// Null on a board without one.
inline ChipObject* MsvpOf(const DeviceHandle& handle) {
  return ZetaOf(handle).chips[kZetaMsvpChip].get();
}

}  // namespace kd
