/*
 * Fills a fixed table of bus operations with functions built on the fast I2C transfers. Writes of
 * every width and of ranges end in one byte loop, which stops at the first failure. Reads of every
 * width share one function that fetches a single byte.
 */
#include "driver/chips/i2c_bus_ops.h"

#include "driver/chips/i2c.h"
#include "driver/framework/base/arithmetic.h"

namespace kd {
namespace {

constexpr uint8_t DeviceOf(uint32_t address) { return LowByte(address >> 16); }

int32_t I2cBusWriteBytes(DeviceHandle& handle, uint32_t address, const uint8_t* bytes,
                         uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    // Only the sub-address advances, and it wraps within its byte: from address 0x8A00FF the
    // second byte goes to device 0x8A, sub-address 0x00.
    const uint32_t frame = I2cFrame(DeviceOf(address), LowByte(address + i), bytes[i]);
    if (Failed(I2cWriteFrame(RegistersOf(handle), frame))) {
      SetErrorIfNone(handle, ErrorCode::I2c);
      return 1;
    }
  }
  return 0;
}

// Takes the first `size` bytes of the value as they lie in memory, which is lowest byte first on a
// little-endian machine.
template <uint16_t size>
int32_t I2cBusWrite(DeviceHandle& handle, uint32_t address, uint32_t value) {
  return I2cBusWriteBytes(handle, address, reinterpret_cast<const uint8_t*>(&value), size);
}

uint32_t I2cBusRead(DeviceHandle& handle, uint32_t address) {
  uint8_t byte = 0;
  if (Failed(I2cReadFrame(RegistersOf(handle), DeviceOf(address), byte))) {
    SetErrorIfNone(handle, ErrorCode::I2c);
  }
  return byte;
}

uint32_t I2cBusWriteRange(DeviceHandle& handle, uint32_t first, uint32_t end, uint32_t /*unused*/,
                          const uint8_t* bytes) {
  // The byte loop's result is dropped, so a failure shows only in the handle's error.
  I2cBusWriteBytes(handle, first, bytes, end - first);
  return end;
}

uint32_t I2cBusReadRange(DeviceHandle& handle, uint32_t first, uint32_t end, uint32_t /*unused*/,
                         uint8_t* bytes) {
  bytes[0] = I2cBusRead(handle, first);
  return end;
}

int32_t I2cBusNoOp(DeviceHandle& /*handle*/) { return 0; }

}  // namespace

constinit const I2cBusOps kI2cBusOps{I2cBusWrite<1>,   I2cBusRead,      I2cBusWrite<2>,
                                     I2cBusRead,       I2cBusWrite<4>,  I2cBusRead,
                                     I2cBusWriteRange, I2cBusReadRange, I2cBusNoOp};

}  // namespace kd
