// Generic register access on the fast I2C transfers, as a fixed table of operations.
#pragma once

#include <cstdint>

#include "tessara.h"

namespace kd {

// An address word has the device in bits 16 to 23 and the sub-address in bits 0 to 7. Writes go to
// consecutive sub-addresses, lowest byte first, and return 1 after a failure. Every read takes just
// the device's next byte. A failure sets error 51.
struct I2cBusOps {
  int32_t (*write8)(DeviceHandle& handle, uint32_t address, uint32_t value);
  uint32_t (*read8)(DeviceHandle& handle, uint32_t address);
  int32_t (*write16)(DeviceHandle& handle, uint32_t address, uint32_t value);
  uint32_t (*read16)(DeviceHandle& handle, uint32_t address);
  int32_t (*write32)(DeviceHandle& handle, uint32_t address, uint32_t value);
  uint32_t (*read32)(DeviceHandle& handle, uint32_t address);
  // These two return `end`.
  uint32_t (*writeRange)(DeviceHandle& handle, uint32_t first, uint32_t end, uint32_t unused,
                         const uint8_t* bytes);
  uint32_t (*readRange)(DeviceHandle& handle, uint32_t first, uint32_t end, uint32_t unused,
                        uint8_t* bytes);
  int32_t (*noOp)(DeviceHandle& handle);
};

extern const I2cBusOps kI2cBusOps;

}  // namespace kd
