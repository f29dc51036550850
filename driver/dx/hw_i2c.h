// The bridge's own I2C master. It cannot send a sub-address before a read, so the decoder's
// registers are read from a shadow of what was written.
//
// A transfer makes five attempts, then fails with I2cWriteTimeout or I2cReadTimeout.
#pragma once

#include <cstdint>
#include <span>

#include "driver/framework/bridge/registers.h"

namespace kd {

constexpr uint8_t kDmsdDevice = 0x40;
constexpr uint8_t kOctalDacDevice = 0x48;

Status HwI2cRead(const RegisterObject& registers, uint8_t device, uint8_t& data);

// Other devices than the decoder have only sub-address 0.
Status ReadI2cRegister(RegisterObject& registers, uint8_t device, uint8_t subAddress,
                       uint8_t& data);
// The byte goes out first; a place without a shadow then gives IllegalShadowAddress.
Status WriteI2cRegister(RegisterObject& registers, uint8_t device, uint8_t subAddress,
                        uint8_t data);
// From sub-address 0 on, until a write fails.
Status WriteI2cList(RegisterObject& registers, uint8_t device, std::span<const uint8_t> values);
// Sends nothing when the bits are as wanted already.
Status UpdateI2cBits(RegisterObject& registers, uint8_t device, uint8_t subAddress, uint8_t value,
                     uint8_t mask);

// An address word has the device in its high byte and the sub-address in its low byte. Reading
// sub-address 0xFF asks the device itself.
uint16_t ReadRegisterWordDx(DeviceHandle& handle, uint16_t address);
void WriteRegisterWordDx(DeviceHandle& handle, uint16_t address, uint16_t data);

}  // namespace kd
