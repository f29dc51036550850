// "Sport": the on-board serial bus as the chips see it. A failure goes to the handle's error state,
// and a failed read gives 0.
#pragma once

#include <cstdint>

#include "tessara.h"

namespace kd {

void SportWriteByte(DeviceHandle& handle, uint8_t device, uint8_t value);
void SportWriteWord(DeviceHandle& handle, uint8_t device, uint16_t value);
uint8_t SportReadByte(DeviceHandle& handle, uint8_t device);
// Twelve bits.
uint16_t SportReadWord(DeviceHandle& handle, uint8_t device);

// Chooses the timed transfers for every board of this library.
void SetSportSlowMode(bool on);
inline void SetSportFastMode() { SetSportSlowMode(false); }

}  // namespace kd
