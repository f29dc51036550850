// READREGISTERWORD and WRITEREGISTERWORD: a host's raw access to the serial bus. An address word
// has the device in its high byte and the sub-address in its low byte.
#pragma once

#include <cstdint>

#include "tessara.h"

namespace kd {

// Sends no sub-address; one of 0xFF only chooses the fast transfer.
uint16_t ReadRegisterWord(DeviceHandle& handle, uint16_t address);
int32_t WriteRegisterWord(DeviceHandle& handle, uint16_t address, uint16_t data);

}  // namespace kd
