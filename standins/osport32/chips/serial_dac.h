// The TLC5628 and TLC5620: a shift register, and channels that a strobe loads from it.
#pragma once

#include "standins/osport32/machine.h"

namespace kdsim {

class SerialDac {
 public:
  SerialDac(BoardState& state, uint32_t channels) : state_(state), channels_(channels) {}

  void Shift(bool bit) { word_ = {word_.value << 1 | bit, word_.bits + 1}; }

  void SetStrobe(bool level) {
    if (strobe_ && !level && word_.bits > 0) {
      state_.dac[(word_.value >> kChannelShift) % channels_] = {
          .code = static_cast<uint8_t>(word_.value), .doubled = (word_.value & kRange) != 0};
      state_.dacWord = word_;
      ++state_.counters.dacLoads;
      word_ = {};
    }
    strobe_ = level;
  }

 private:
  static constexpr uint32_t kRange = 0x100;
  static constexpr int kChannelShift = 9;

  BoardState& state_;
  uint32_t channels_;
  SerialWord word_;
  bool strobe_ = false;
};

}  // namespace kdsim
