/*
 * Carries bytes and words between the chips' code and the serial bus. Write and Read choose
 * between the fast frame and the board's own routine by the global slow-mode option at each call,
 * so a change takes effect with the next transfer. The public functions add the error report.
 */
#include "driver/chips/sport.h"

#include "driver/chips/i2c.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/framework/base/options.h"

namespace kd {
namespace {

// Holds bits 8 to 11 of the word that was read last, in its upper half.
constexpr uint8_t kHighBitsDevice = 0x71;
constexpr uint8_t kHighBits = 0xF0;
constexpr unsigned kHighBitsShift = 4;  // from bits 4-7 of that byte to bits 8-11 of the word

// The last letter of an error's context.
char PathLetter() { return driverOptions.sportSlowMode ? 's' : 'f'; }

// The high half of the word travels in the sub-address position: 0x0A05 goes out as sub-address
// 0x0A with data 0x05.
Status Write(const DeviceHandle& handle, uint8_t device, uint16_t word) {
  const RegisterObject& registers = RegistersOf(handle);
  return driverOptions.sportSlowMode
             ? kBoardDriver.i2c.writeRegister(registers, device, HighByte(word), LowByte(word))
             : I2cWriteFrame(registers, I2cFrame(device, HighByte(word), LowByte(word)));
}

Status Read(const DeviceHandle& handle, uint8_t device, uint8_t& byte) {
  const RegisterObject& registers = RegistersOf(handle);
  return driverOptions.sportSlowMode ? kBoardDriver.i2c.readDevice(registers, device, byte)
                                     : I2cReadFrame(registers, device, byte);
}

}  // namespace

void SportWriteByte(DeviceHandle& handle, uint8_t device, uint8_t value) {
  ReportFailure(handle, Write(handle, device, value), "Sport write b%c", PathLetter());
}

void SportWriteWord(DeviceHandle& handle, uint8_t device, uint16_t value) {
  ReportFailure(handle, Write(handle, device, value), "Sport write w%c", PathLetter());
}

uint8_t SportReadByte(DeviceHandle& handle, uint8_t device) {
  uint8_t byte = 0;
  const Status status = Read(handle, device, byte);
  ReportFailure(handle, status, "Sport read b%c", PathLetter());
  return Failed(status) ? 0 : byte;
}

uint16_t SportReadWord(DeviceHandle& handle, uint8_t device) {
  uint8_t bytes[2] = {};
  for (int i = 0; i < 2; ++i) {
    // The device's own byte has to come first, because that read decides which word's upper bits
    // the second device holds.
    const Status status = Read(handle, i == 0 ? device : kHighBitsDevice, bytes[i]);
    ReportFailure(handle, status, "Sport read w%c %d", PathLetter(), i);
    if (Failed(status)) return 0;
  }
  // Bytes 0x34 and 0xA7 give 0x34 | 0xA0 << 4 = 0xA34; the low half of the second byte is dropped.
  return bytes[0] | (bytes[1] & kHighBits) << kHighBitsShift;
}

void SetSportSlowMode(bool on) { driverOptions.sportSlowMode = on; }

}  // namespace kd
