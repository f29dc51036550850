// A slow, standard I2C read that needs nothing but a register window, for asking a board that no
// driver has opened.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kd {

constexpr uint8_t kEepromDevice = 0xA0;
constexpr uint8_t kI2cRead = 0x01;  // in a device address

// False when the device does not acknowledge its address.
bool EepromI2CRead(uint8_t* window, uint8_t device, std::optional<uint8_t> subAddress,
                   std::span<uint8_t> bytes);

}  // namespace kd
