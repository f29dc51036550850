// What went over the serial bus, as bytes.
#pragma once

#include "standins/osport32/machine.h"

namespace kdtest {

using Frames = std::vector<std::vector<uint8_t>>;

inline Frames FramesOf(auto action) {
  kdsim::StartTrace();
  action();
  kdsim::StopTrace();
  Frames frames;
  for (const kdsim::Transfer& transfer : kdsim::Transfers()) frames.push_back(transfer.bytes);
  return frames;
}

// The n-th transfer from now fails in all three of its attempts.
inline void FailTransfer(uint32_t n) { kdsim::SetFaults({.failTransfer = n, .failCount = 3}); }

}  // namespace kdtest
