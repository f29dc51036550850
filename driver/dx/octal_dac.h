// The DAC with eight six-bit channels that sets the front end's gain and offset.
#pragma once

#include <array>
#include <cstdint>

#include "driver/dx/setting.h"
#include "driver/framework/bridge/registers.h"

namespace kd {

// As a gain or an offset: switches that stage off.
constexpr uint16_t kStageOff = 0x4002;

constexpr size_t kOctalDacChannels = 8;

struct OctalDac {
  RegisterObject* registers;
  std::array<Setting, kOctalDacChannels> codes{};
};

// Probes the DAC.
Status CreateOctalDac(Owned<OctalDac>& dac, RegisterObject& registers);

// From a command's value, where 2048 is the unit, to 0..255 or to 256 for off. A value out of range
// sets error 20 and is clamped.
uint16_t GainToDacCode(DeviceHandle& handle, uint16_t gain);
uint16_t OffsetToDacCode(DeviceHandle& handle, uint16_t offset);

Status SetGainDacDx(OctalDac& dac, uint16_t value);
Status SetOffsetDacDx(OctalDac& dac, uint16_t value);

}  // namespace kd
