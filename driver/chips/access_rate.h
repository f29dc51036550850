// Pacing the fast I2C transfers to what the board's devices can follow.
#pragma once

#include <cstdint>
#include <optional>

#include "driver/framework/bridge/registers.h"

namespace kd {

// Writes to I2C_CTRL1 per millisecond with that fast I2C delay. Takes 100 ms; nothing when the
// millisecond tick stands still.
std::optional<int32_t> MeasureRegisterAccessRate(const RegisterObject& registers, uint16_t delay);

// A delay that brings the rate under `limit`; a limit below 100 means the default of 2000.
// Nothing when a measurement found no tick.
std::optional<int32_t> AdaptRegisterAccessRate(const RegisterObject& registers, uint16_t limit);

// Error 34, for the function that found no tick.
void ReportNoTicks(DeviceHandle& handle, const char* function);

}  // namespace kd
