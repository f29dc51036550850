// Settings that a board keeps for each of its video inputs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "tessara.h"

namespace kd {

constexpr uint16_t kAllInputs = 0;

struct StoredSetting {
  uint16_t previous;
  bool isLive;  // the new value concerns the current input, so it is for the hardware too
};

// `input` is kAllInputs or 1 to values.size(). KD_QUERY stores nothing.
inline StoredSetting StorePerInput(const DeviceHandle& handle, std::span<uint16_t> values,
                                   uint16_t input, uint16_t value) {
  if (input != kAllInputs) values = values.subspan(input - 1, 1);
  const uint16_t previous = values.front();
  if (value == KD_QUERY) return {previous, false};
  std::ranges::fill(values, value);
  return {previous, input == kAllInputs || input == handle.block->currentInput};
}

}  // namespace kd
