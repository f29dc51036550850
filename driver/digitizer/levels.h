// Gain, offset and reference voltages. They are kept for each input, but reach the DAC only when
// they are set for the current input or for all.
#pragma once

#include <cstdint>

#include "driver/digitizer/digitizer.h"
#include "driver/framework/device/per_input.h"

namespace kd {

void WriteDac(DeviceHandle& handle, uint16_t channel, uint16_t value);

// An input that the board lacks gives error 20, and nothing is stored.
StoredSetting StoreGain(DeviceHandle& handle, uint16_t input, uint16_t gain);
StoredSetting StoreOffset(DeviceHandle& handle, uint16_t input, uint16_t offset);

// A gain of 2048 is unity, and so is 1: the values up to 32 are steps of a half.
void WriteGain(DeviceHandle& handle, uint16_t channel, uint16_t gain);
void WriteOffset(DeviceHandle& handle, uint16_t channel, uint16_t offset);

// `dac` counts the channels from 1; the value is not calibrated.
uint16_t SetReference(DeviceHandle& handle, uint16_t input, uint16_t dac, uint16_t value);

}  // namespace kd
