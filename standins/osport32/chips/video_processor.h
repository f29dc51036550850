// ZETA's video processor for composite and luma/chroma signals.
#pragma once

#include "standins/osport32/chips/register_chip.h"

namespace kdsim {

class VideoProcessor : public RegisterChip {
 public:
  static constexpr uint8_t kAddress = 0x8A;

  using RegisterChip::RegisterChip;

  std::optional<uint8_t> Read(int index) override {
    // A master that wants only one byte can stop because the second begins with a 1.
    static_assert(kVideoProcessorIdentity & 0x8000);
    if (index > 1) return std::nullopt;
    return static_cast<uint8_t>(kVideoProcessorIdentity >> (8 * index));
  }

  bool LumaChroma() const { return At(kInputMode) & 0x80; }
  bool FirstOfPair() const { return At(kInputSelect) & 0x80; }

 private:
  static constexpr uint8_t kInputMode = 119;
  static constexpr uint8_t kInputSelect = 136;
};

}  // namespace kdsim
