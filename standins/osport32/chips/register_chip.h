// An I2C device that is written by sub-address and read without one.
#pragma once

#include <span>

#include "standins/osport32/chips/i2c_bus.h"

namespace kdsim {

class RegisterChip : public Chip {
 public:
  explicit RegisterChip(std::span<uint8_t> registers) : registers_(registers) {}

  void Write(int index, uint8_t byte) override {
    if (index == 0) {
      subAddress_ = byte;
    } else {
      registers_[subAddress_++ % registers_.size()] = byte;
    }
  }
  std::optional<uint8_t> Read(int /*index*/) override { return std::nullopt; }

 protected:
  uint8_t At(uint8_t subAddress) const { return registers_[subAddress]; }

 private:
  std::span<uint8_t> registers_;
  uint8_t subAddress_ = 0;
};

}  // namespace kdsim
