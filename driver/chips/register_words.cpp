/*
 * Splits a host's address word into device and sub-address, passes the transfer to the serial bus
 * and records a failure in the handle.
 */
#include "driver/chips/register_words.h"

#include "driver/chips/i2c.h"
#include "driver/framework/base/arithmetic.h"

namespace kd {

uint16_t ReadRegisterWord(DeviceHandle& handle, uint16_t address) {
  constexpr uint8_t kFast = 0xFF;
  // 0x71FF reads device 0x71 by the fast frame, while 0x7100 takes the board's own routine.
  const auto read = LowByte(address) == kFast ? I2cReadFrame : kBoardDriver.i2c.readDevice;
  uint8_t byte = 0;
  ReportFailure(handle, read(RegistersOf(handle), HighByte(address), byte), "ReadRegisterWord");
  return byte;
}

int32_t WriteRegisterWord(DeviceHandle& handle, uint16_t address, uint16_t data) {
  const uint32_t frame = I2cFrame(HighByte(address), LowByte(address), LowByte(data));
  const Status status = I2cWriteFrame(RegistersOf(handle), frame);
  ReportFailure(handle, status, "WriteRegisterWord");
  return static_cast<int32_t>(status);
}

}  // namespace kd
