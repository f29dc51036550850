// The LX board: the ZETA's acquisition without video processor and second LCA, but with two input
// look-up-table chips.
#pragma once

#include <cstdint>

#include "driver/digitizer/digitizer.h"

namespace kd {

constexpr size_t kFirstIlutChip = 1;
constexpr uint16_t kIlutChips = 2;

enum class LxBoardCode {
  Unknown = 0,
  Plain = 1,
  VariableScan = 2,
  LxA = 3,  // no EEPROM, one digitiser channel, no low-pass steps
};

enum CouplingType : uint16_t { kCouplingType1 = 1, kCouplingType2 = 2 };
enum CouplingKind : uint16_t { kCouplingKind1 = 1, kCouplingKind2 = 2 };

struct LxData : DigitizerData {
  LxData() {
    CopyText(lcaFileNames[0], "LXVS.BIN");
    dacDefaults = {383, 0, 130, 163, 163, 306, 0, 0};
  }

  LxBoardCode boardCode = LxBoardCode::Unknown;
  uint16_t lutChannels = kIlutChips;
  int signalVariant = 2;  // the digitiser channels that take turns; see signal_variant.h
  std::array<uint16_t, 2> couplingKinds{};
  uint16_t clockDelay = 0;
};

inline LxData& LxOf(const DeviceHandle& handle) { return static_cast<LxData&>(DataOf(handle)); }

inline bool IsLxA(const DeviceHandle& handle) { return LxOf(handle).boardCode == LxBoardCode::LxA; }

}  // namespace kd
