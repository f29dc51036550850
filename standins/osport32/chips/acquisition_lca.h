// LCA 0 of ZETA and LX: it decides which fields reach the bridge, and holds the two timing RAMs.
#pragma once

#include <span>

#include "standins/osport32/chips/lca.h"

namespace kdsim {

class AcquisitionLca : public Lca {
 public:
  static constexpr int kPixelRam = 0;
  static constexpr int kLineRam = 1;
  static constexpr uint8_t kCapturedEntry = 0x20;

  AcquisitionLca(Surroundings& around, BoardState& state, Design design);

  // Whether such a field would pass if it began now.
  bool Wants(bool odd) const;
  void BeginField(bool odd);
  void EndField();
  void Trigger();

  void SetStatus(uint16_t register1, uint16_t register2) { status_ = {register1, register2}; }
  std::span<const uint8_t> Ram(int number) const { return rams_.at(number); }

 private:
  void Reset() override;
  void Written(int index, uint16_t before) override;
  uint16_t Answer(int index) override;

  bool Acquiring() const;
  void LatchRequests();
  void WriteEntry(uint8_t value);
  uint8_t& NextEntry();

  uint16_t pending_ = 0;  // request bits, where the control register has them
  bool capturing_ = false;
  int triggeredFields_ = 0;
  uint16_t entry_ = 0;
  std::array<uint16_t, 2> status_{};
  std::array<std::array<uint8_t, 4096>, 2> rams_{};
};

}  // namespace kdsim
