// The clock synthesiser's two-pin port: an unlock sequence, a start bit, 24 Manchester-coded bits
// and a stop bit. A word with a coding error is dropped.
#pragma once

#include "standins/osport32/machine.h"

namespace kdsim {

// Decodes a serial word from the two pins, and turns stored words into frequencies. Both clock
// edges matter: the fall samples the data, and the rise compares that sample with the level it
// finds. Each rise must earn the next phase or the port locks again, so one bad bit costs the
// whole frame.
class Synthesiser {
 public:
  explicit Synthesiser(BoardState& state) : state_(state) {}

  void SetPins(bool clock, bool data) {
    if (clock && !clock_) ClockRose(data);
    if (!clock && clock_) dataAtFall_ = data;
    clock_ = clock;
  }

  double Megahertz(int number) const {
    // A word of 0 gives q = 2, g = 0 and p = 3, so about 42.95 MHz.
    const uint32_t word = state_.synthesiser[number];
    const uint32_t q = (word & 0x7F) + 2;
    const uint32_t g = word >> 7 & 7;
    const uint32_t p = (word >> 10 & 0x7F) + 3;
    return 2 * kReferenceMegahertz * p / (q << g);
  }

 private:
  enum class Phase { Locked, StartBit, Bits };
  static constexpr double kReferenceMegahertz = 14.31818;
  static constexpr int kUnlockClocks = 5;
  static constexpr int kFrameBits = 24;
  static constexpr int kWordBits = 21;

  void ClockRose(bool data) {
    const Phase phase = phase_;
    phase_ = Phase::Locked;
    if (phase == Phase::Locked) {
      if (!data && highClocks_ >= kUnlockClocks) phase_ = Phase::StartBit;
      highClocks_ = data ? highClocks_ + 1 : 0;
    } else if (phase == Phase::StartBit) {
      if (!data && !dataAtFall_) phase_ = Phase::Bits;
      frame_ = {};
    } else if (frame_.bits < kFrameBits) {
      if (data != dataAtFall_) phase_ = Phase::Bits;
      // The level at the rise is the bit, and the lowest bit comes first.
      frame_.value |= uint32_t{data} << frame_.bits++;
    } else if (data && dataAtFall_) {
      // The top three bits choose the register: a frame of 0x600005 puts 5 into register 3.
      state_.synthesiser[frame_.value >> kWordBits] = frame_.value & ((1 << kWordBits) - 1);
      ++state_.counters.synthesiserLoads;
    }
  }

  BoardState& state_;
  Phase phase_ = Phase::Locked;
  bool clock_ = false;
  bool dataAtFall_ = false;
  int highClocks_ = 0;
  SerialWord frame_;
};

}  // namespace kdsim
