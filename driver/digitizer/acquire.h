// The acquire definition, and the bank selection that is built on it.
#pragma once

#include <cstdint>

#include "tessara.h"

namespace kd {

// Either of the two field-toggle flags sets both in the caller's record.
void SetAcquireDef(DeviceHandle& handle, AcquireDef* definition);
void GetAcquireDef(DeviceHandle& handle, AcquireDef* definition);

// Points the acquire definition at a bank. Returns the bank that was selected before.
uint16_t SearchDisplayMode(DeviceHandle& handle, uint16_t bank);

// Mode 0 is the spread-window flag, and there is no other.
int32_t SetScalerMode(DeviceHandle& handle, uint16_t mode, uint32_t value);

}  // namespace kd
