// What all LCAs have in common: the configuration port, and registers once they are configured.
#pragma once

#include "standins/osport32/core/surroundings.h"

namespace kdsim {

class Lca {
 public:
  // The placeholder bit streams, by their first byte. make_fpga_file.sh writes the same bytes.
  enum class Design : uint8_t { Zeta1 = 1, Zeta2 = 2, LxVs = 3 };

  Lca(Surroundings& around, BoardState& state, int number, Design design, int dataPort)
      : around_(around), state_(state), number_(number), design_(design), dataPort_(dataPort) {}
  virtual ~Lca() = default;

  // PROGRAM is shared, so it clears only the LCA whose select pin is low as well.
  void SetPins(bool select, bool program) {
    listening_ = select && program;
    if (select || program) return;
    received_ = 0;
    spoilt_ = false;
    state_.lcaConfigured[number_] = false;
    state_.lca[number_] = {};
    Reset();
  }
  bool Ready() const { return listening_ && !around_.faults.fpgaNeverReady; }
  bool Done() const {
    return Configured() || around_.faults.fpgaDoneEarly ||
           (around_.faults.fpgaDoneMidway && received_ >= kStreamLength / 2);
  }

  void Write(int index, uint16_t word) {
    if (Configured()) {
      const uint16_t before = Register(index);
      state_.lca[number_][index] = word;
      Written(index, before);
    } else if (index == dataPort_ && Ready()) {
      spoilt_ |= static_cast<uint8_t>(word) != StreamByte(received_++);
      state_.lcaConfigured[number_] =
          received_ == kStreamLength && !spoilt_ && !around_.faults.fpgaNeverDone;
    }
  }
  uint16_t Read(int index) { return Configured() ? Answer(index) : kFloating; }

 protected:
  virtual void Reset() = 0;
  virtual void Written(int index, uint16_t before) = 0;
  virtual uint16_t Answer(int index) = 0;

  uint16_t Register(int index) const { return state_.lca[number_][index]; }

  Surroundings& around_;
  BoardState& state_;

 private:
  static constexpr uint32_t kStreamLength = 300;
  static constexpr uint16_t kFloating = 0xFFF;

  bool Configured() const { return state_.lcaConfigured[number_]; }
  uint8_t StreamByte(uint32_t i) const { return static_cast<uint32_t>(design_) + 37 * i + i / 7; }

  int number_;
  Design design_;
  int dataPort_;
  bool listening_ = false;
  bool spoilt_ = false;
  uint32_t received_ = 0;
};

}  // namespace kdsim
