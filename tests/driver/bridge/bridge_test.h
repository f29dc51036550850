// The bridge's register offsets, and its traced writes in a form that tests can compare.
#pragma once

#include "tests/support/driver_test.h"

namespace kdtest {

enum Offset : uint32_t {
  kDmaStart = 0x00,  // three planes of the even field, then three of the odd field
  kDmaSkip = 0x18,
  kDmaMode = 0x30,
  kTrigger = 0x38,
  kPciControl = 0x3C,
  kCapture = 0x40,
  kInterrupt = 0x48,
  kPhases = 0x5C,
  kI2cControl = 0x60,
  kDmaEnd = 0x8C,
};

// Offsets and values.
using Writes = std::vector<std::pair<uint32_t, uint32_t>>;

inline Writes TracedWrites() {
  Writes writes;
  for (const auto& write : kdsim::RegisterWrites()) writes.emplace_back(write.offset, write.value);
  return writes;
}

inline kdsim::Machine MachineWith(std::vector<kdsim::BoardSetup> boards,
                                  std::optional<kdsim::DisplaySetup> card = kdsim::DisplaySetup{}) {
  return {.boards = std::move(boards), .display = card, .freeRunning = false};
}

}  // namespace kdtest
