// ZETA's LCA 1: four channels of look-up tables, and the colour-space switch.
#pragma once

#include <span>

#include "standins/osport32/chips/lca.h"

namespace kdsim {

class ColourLca : public Lca {
 public:
  ColourLca(Surroundings& around, BoardState& state)
      : Lca(around, state, 1, Design::Zeta2, kDataPort) {}

  bool ColourSpaceOn() const { return CurrentAccess() == Access::ColourSpace; }
  std::span<const uint8_t> Table(int channel) const { return tables_.at(channel); }

 private:
  enum : int { kControl = 0, kAddressHigh = 1, kDataPort = 2, kEntry = 3 };
  enum class Access { Plain, ColourSpace, Write, Read };

  Access CurrentAccess() const { return static_cast<Access>(Register(kControl) >> 2 & 3); }

  // The entry register carries the low byte of the address above the value.
  uint8_t& Entry() {
    auto& table = tables_[Register(kControl) >> 4 & 3];
    return table[(Register(kAddressHigh) << 8 | Register(kEntry) >> 8) % table.size()];
  }

  void Reset() override {
    for (auto& table : tables_) table.fill(0);
  }
  void Written(int index, uint16_t /*before*/) override {
    if (index != kEntry || CurrentAccess() != Access::Write) return;
    Entry() = static_cast<uint8_t>(Register(kEntry));
    ++state_.counters.tableWrites;
  }
  uint16_t Answer(int index) override {
    return index == kEntry && CurrentAccess() == Access::Read ? Entry() : Register(index);
  }

  std::array<std::array<uint8_t, 0x8000>, 4> tables_{};
};

}  // namespace kdsim
