/*
 * Sends single-byte frames over the bridge's I2C master and keeps the decoder's registers readable
 * through an 80-byte shadow in the RegisterObject. A write is sent first and copied to the shadow
 * only once the transfer succeeded. Reading a decoder register takes the byte from that shadow
 * without bus traffic, and masked updates build on it. A decoder write that bypassed these
 * functions would therefore be undone by the next update of the same register.
 */
#include "driver/dx/hw_i2c.h"

#include <optional>

#include "driver/chips/i2c.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/framework/base/timing.h"
#include "driver/framework/bridge/eeprom_i2c.h"

namespace kd {
namespace {

constexpr int kAttempts = 5;
constexpr uint32_t kAttemptMilliseconds = 10;
constexpr size_t kShadowSize = 80;
constexpr unsigned kReadDataShift = 24;

// The control register after a good transfer.
std::optional<uint32_t> Attempt(const RegisterObject& registers, uint32_t frame) {
  WriteField(registers, Field::I2CDIRECT, frame | MaskOf(Field::I2CNEWCYC));
  for (const uint32_t start = osGetTickCount(); TicksSince(start) < kAttemptMilliseconds;) {
    if (ReadField(registers, Field::I2CNEWCYC)) continue;
    const uint32_t control = ReadField(registers, Field::I2CCTRL1);
    if (!(control & MaskOf(Field::I2CABORT))) return control;
    // Writing the abort bit back clears it.
    WriteField(registers, Field::I2CCTRL1, control);
    break;
  }
  return std::nullopt;
}

// Polls without sleeping, so a device that never finishes costs about 50 ms. The loop tests
// whether there is a result, not its value: a control word of 0 is a success.
std::optional<uint32_t> Transfer(const RegisterObject& registers, uint32_t frame) {
  std::optional<uint32_t> control;
  for (int attempt = 0; attempt < kAttempts && !control; ++attempt) {
    control = Attempt(registers, frame);
  }
  return control;
}

Status HwI2cWrite(const RegisterObject& registers, uint32_t frame) {
  return Transfer(registers, frame) ? Status::Ok : Status::I2cWriteTimeout;
}

// The shadow is allocated on first use and covers sub-addresses 0 to 79. On failure `byte` is left
// as it was, so callers start with null and test it.
Status GetI2cShadow(RegisterObject& registers, uint8_t subAddress, uint8_t*& byte) {
  if (subAddress >= kShadowSize) return Status::IllegalShadowAddress;
  if (!registers.i2cShadow) registers.i2cShadow = MakeBuffer<uint8_t>(kShadowSize);
  if (!registers.i2cShadow) return Status::OutOfMemory;
  byte = &registers.i2cShadow[subAddress];
  return Status::Ok;
}

Status StoreI2cShadow(RegisterObject& registers, uint8_t device, uint8_t subAddress, uint8_t data) {
  // The DAC's writes need no shadow, as its codes are kept in OctalDac.
  if (device == kOctalDacDevice) return Status::Ok;
  if (device != kDmsdDevice) return Status::IllegalShadowAddress;
  uint8_t* shadow = nullptr;
  const Status status = GetI2cShadow(registers, subAddress, shadow);
  if (shadow) *shadow = data;
  return status;
}

}  // namespace

Status HwI2cRead(const RegisterObject& registers, uint8_t device, uint8_t& data) {
  const std::optional<uint32_t> control = Transfer(registers, I2cFrame(device | kI2cRead, 0, 0));
  if (!control) return Status::I2cReadTimeout;
  // The received byte is in bits 24 to 31 of the control register. After a failure `data` keeps
  // its old value.
  data = *control >> kReadDataShift;
  return Status::Ok;
}

Status ReadI2cRegister(RegisterObject& registers, uint8_t device, uint8_t subAddress,
                       uint8_t& data) {
  if (device != kDmsdDevice) {
    return subAddress == 0 ? HwI2cRead(registers, device, data) : Status::SubAddressNotZero;
  }
  uint8_t* shadow = nullptr;
  const Status status = GetI2cShadow(registers, subAddress, shadow);
  if (shadow) data = *shadow;
  return status;
}

Status WriteI2cRegister(RegisterObject& registers, uint8_t device, uint8_t subAddress,
                        uint8_t data) {
  // Without this, an address given with its read bit set would start a read, and would not match
  // the decoder's address when the shadow is stored.
  device &= ~kI2cRead;
  const Status status = HwI2cWrite(registers, I2cFrame(device, subAddress, data));
  return Failed(status) ? status : StoreI2cShadow(registers, device, subAddress, data);
}

Status WriteI2cList(RegisterObject& registers, uint8_t device, std::span<const uint8_t> values) {
  Status status = Status::Ok;
  for (size_t subAddress = 0; subAddress < values.size() && !Failed(status); ++subAddress) {
    status = WriteI2cRegister(registers, device, subAddress, values[subAddress]);
  }
  return status;
}

// The value must already be shifted into place. With 0xF6 in the register, value 0x08 and mask
// 0x0C give 0x08 | 0xF2 = 0xFA.
Status UpdateI2cBits(RegisterObject& registers, uint8_t device, uint8_t subAddress, uint8_t value,
                     uint8_t mask) {
  uint8_t old = 0;
  const Status status = ReadI2cRegister(registers, device, subAddress, old);
  const uint8_t merged = (value & mask) | (old & ~mask);
  // After a failed read `old` is only a placeholder, so nothing may be written from it.
  if (Failed(status) || merged == old) return status;
  return WriteI2cRegister(registers, device, subAddress, merged);
}

uint16_t ReadRegisterWordDx(DeviceHandle& handle, uint16_t address) {
  // No shadowed register can have this number, as the shadow ends at 79. Address 0x400E gives the
  // shadow of decoder register 14, while 0x40FF fetches a byte from the decoder itself.
  constexpr uint8_t kDirect = 0xFF;
  RegisterObject& registers = RegistersOf(handle);
  uint8_t byte = 0;
  const Status status = LowByte(address) == kDirect
                            ? HwI2cRead(registers, HighByte(address), byte)
                            : ReadI2cRegister(registers, HighByte(address), LowByte(address), byte);
  ReportFailure(handle, status, "ReadRegisterWord");
  return byte;
}

void WriteRegisterWordDx(DeviceHandle& handle, uint16_t address, uint16_t data) {
  const Status status =
      WriteI2cRegister(RegistersOf(handle), HighByte(address), LowByte(address), LowByte(data));
  ReportFailure(handle, status, "WriteRegisterWord");
}

}  // namespace kd
