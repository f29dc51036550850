// The 256-byte serial EEPROM, a standard I2C device.
#pragma once

#include "standins/osport32/chips/i2c_bus.h"

namespace kdsim {

class Eeprom : public Chip {
 public:
  static constexpr uint8_t kAddress = 0xA0;

  Eeprom(const Surroundings& around, std::array<uint8_t, 256>& bytes)
      : around_(around), bytes_(bytes) {}

  // Refuses its address until 10 ms after the last stored byte, so a master has to try again until
  // it is acknowledged.
  bool Start(uint8_t /*address*/) override { return around_.now >= busyUntil_; }
  void Write(int index, uint8_t byte) override {
    if (index == 0) {
      counter_ = byte;
    } else {
      // The 8-bit counter wraps from 255 to 0 and so stays within the array.
      bytes_[counter_++] = byte;
      busyUntil_ = around_.now + kWriteTime;
    }
  }
  // Continues where the last access left the counter; reading elsewhere takes a write of the
  // address first.
  std::optional<uint8_t> Read(int /*index*/) override { return bytes_[counter_++]; }
  bool AcknowledgesItself() const override { return false; }

 private:
  static constexpr Nanoseconds kWriteTime = 10 * kMillisecond;

  const Surroundings& around_;
  std::array<uint8_t, 256>& bytes_;
  uint8_t counter_ = 0;
  Nanoseconds busyUntil_ = 0;
};

}  // namespace kdsim
