// The bit-banged I2C master on the bridge's I2C_CTRL1 register.
//
// Every transfer makes up to three attempts and returns the last one's result: NoWriteAcknowledge,
// NoAddressAcknowledge, or NoDataAcknowledge, which also stands for a data line that stays low.
// None of them touches a handle's error state.
#pragma once

#include <cstdint>
#include <span>

#include "driver/framework/board/board_driver.h"

namespace kd {

constexpr uint8_t kMsvpDevice = 0x8A;

// The timed transfers wait after every line change. These three serve boards without a video
// processor.
Status I2cWriteRegisterLx(const RegisterObject& registers, uint8_t device, uint8_t subAddress,
                          uint8_t data);
Status I2cReadDeviceLx(const RegisterObject& registers, uint8_t device, uint8_t& data);
Status I2cReadRegisterLx(const RegisterObject& registers, uint8_t device, uint8_t subAddress,
                         uint8_t& data);
inline constexpr TimedI2c kTimedI2cLx{I2cWriteRegisterLx, I2cReadDeviceLx, I2cReadRegisterLx};

// The same, but with PRST low during a transfer to the video processor.
Status I2cWriteRegister(const RegisterObject& registers, uint8_t device, uint8_t subAddress,
                        uint8_t data);
Status I2cReadDevice(const RegisterObject& registers, uint8_t device, uint8_t& data);
Status I2cReadRegister(const RegisterObject& registers, uint8_t device, uint8_t subAddress,
                       uint8_t& data);
Status I2cReadBlock(const RegisterObject& registers, uint8_t device, std::span<uint8_t> data);
inline constexpr TimedI2c kTimedI2c{I2cWriteRegister, I2cReadDevice, I2cReadRegister};

constexpr uint32_t I2cFrame(uint8_t device, uint8_t subAddress, uint8_t data) {
  return device << 16 | subAddress << 8 | data;
}

// The fast transfers run at the bridge's own speed, slowed only by the fast I2C delay.
Status I2cWriteFrame(const RegisterObject& registers, uint32_t frame);
Status I2cReadFrame(const RegisterObject& registers, uint8_t device, uint8_t& data);

// The failed attempts since the last call.
int32_t GetI2cRetryCount();

// Rounds of SpinDelay before each line change. Negative: not measured yet.
int32_t GetFastI2CDelay();
void StoreFastI2CDelay(int32_t delay);

inline void SpinDelay(int32_t rounds) {
  // The empty statement keeps the optimiser from removing the loop.
  for (int32_t round = 0; round < rounds; ++round) asm volatile("");
}

}  // namespace kd
