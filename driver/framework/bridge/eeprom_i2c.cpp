#include "driver/framework/bridge/eeprom_i2c.h"

#include "driver/framework/base/arithmetic.h"
#include "driver/framework/base/timing.h"
#include "driver/framework/bridge/registers.h"

namespace kd {
namespace {

constexpr uint32_t kStepMicroseconds = 8;
constexpr uint32_t kStopMicroseconds = 30000;

void SetBit(RegisterAddress control, Field bit, bool high, uint32_t wait) {
  const uint32_t others = ReadRegister32(control) & ~MaskOf(bit);
  WriteRegister32(control, high ? others | MaskOf(bit) : others);
  if (wait) DelayMicroseconds(wait);
}

void SetData(RegisterAddress control, bool high, uint32_t wait = kStepMicroseconds) {
  SetBit(control, Field::I2C_SETSDA, high, wait);
}

void SetClock(RegisterAddress control, bool high, uint32_t wait = kStepMicroseconds) {
  SetBit(control, Field::I2C_SETSCL, high, wait);
}

bool SenseData(RegisterAddress control) {
  return ReadRegister32(control) & MaskOf(Field::I2C_GETSDA);
}

void SendBit(RegisterAddress control, bool bit) {
  SetData(control, bit);
  SetClock(control, true);
  SetClock(control, false);
}

void EepromI2CStart(RegisterAddress control) {
  SetClock(control, true);
  SetData(control, true);
  SetData(control, false);
  SetClock(control, false);
}

void EepromI2CStop(RegisterAddress control) {
  SetData(control, false);
  SetClock(control, true);
  SetData(control, true, kStopMicroseconds);
}

// True when the byte was acknowledged.
bool EepromI2CWriteByte(RegisterAddress control, uint8_t byte) {
  for (int bit = 7; bit >= 0; --bit) SendBit(control, Bit(byte, bit));
  SetData(control, true);
  SetClock(control, true);
  const bool acknowledged = !SenseData(control);
  SetClock(control, false, 0);
  return acknowledged;
}

uint8_t EepromI2CReadByte(RegisterAddress control, bool last) {
  SetData(control, true);
  SetClock(control, false);
  uint8_t byte = 0;
  for (int bit = 0; bit < 8; ++bit) {
    SetClock(control, true);
    byte = byte << 1 | SenseData(control);
    SetClock(control, false);
  }
  SendBit(control, last);
  SetData(control, true);
  return byte;
}

bool Address(RegisterAddress control, uint8_t device, std::optional<uint8_t> subAddress) {
  EepromI2CStart(control);
  if (!EepromI2CWriteByte(control, device)) return false;
  if (subAddress) EepromI2CWriteByte(control, *subAddress);
  EepromI2CStart(control);
  SetData(control, true);
  return EepromI2CWriteByte(control, device | kI2cRead);
}

}  // namespace

bool EepromI2CRead(uint8_t* window, uint8_t device, std::optional<uint8_t> subAddress,
                   std::span<uint8_t> bytes) {
  RegisterAddress control = AddressOf(window, Register::I2C_CTRL1);
  SetBit(control, Field::I2C_SETBYPASS, true, 0);
  const bool answered = Address(control, device, subAddress);
  if (answered) {
    for (uint8_t& byte : bytes) byte = EepromI2CReadByte(control, &byte == &bytes.back());
  }
  EepromI2CStop(control);
  SetBit(control, Field::I2C_SETBYPASS, false, 0);
  return answered;
}

}  // namespace kd
