// The DX board: no FPGA, but a video decoder and a DAC on the bridge's own I2C master.
#pragma once

#include <array>
#include <cstdint>

#include "driver/dx/dmsd.h"
#include "driver/dx/octal_dac.h"
#include "driver/framework/board/board_data.h"

namespace kd {

constexpr uint16_t kDxInputs = 3;

// In the pixels and lines of the other boards' timing RAMs, both ends included.
struct TimingRange {
  uint16_t first;
  uint16_t last;
};

// What the DX adds to the board's hardware resources. Both exist whenever HasHardware holds.
struct HardwareResourcesDx {
  Owned<DmsdHandle> dmsd = nullptr;
  Owned<OctalDac> octalDac = nullptr;
};

// The sequence that was last started on a thread of its own.
struct SequenceThreadState {
  platform::Thread* thread = nullptr;
  const DeviceHandle* handle = nullptr;
  std::atomic<bool> stop = false;
};

struct DxData : BoardData {
  HardwareResourcesDx chips{};
  TimingRange windowX{152, 919};
  TimingRange windowY{19, 594};
  std::array<uint16_t, kDxInputs> gains{2048, 2048, 2048};
  std::array<uint16_t, kDxInputs> offsets{2048, 2048, 2048};
  uint16_t inputLut = 1;
  SequenceThreadState sequence{};
};

inline DxData& DxOf(const DeviceHandle& handle) { return static_cast<DxData&>(DataOf(handle)); }
inline DmsdHandle& DmsdOf(const DeviceHandle& handle) { return *DxOf(handle).chips.dmsd; }
inline OctalDac& DacOf(const DeviceHandle& handle) { return *DxOf(handle).chips.octalDac; }

}  // namespace kd
