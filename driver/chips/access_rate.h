// Pacing the fast I2C transfers to what the board's devices can follow.
#pragma once

#include <cstdint>

#include "driver/framework/bridge/registers.h"

namespace kd {

// Writes to I2C_CTRL1 per millisecond with that fast I2C delay. Takes 100 ms.
int32_t MeasureRegisterAccessRate(const RegisterObject& registers, uint16_t delay);

// A delay that brings the rate under `limit`; a limit below 100 means the default of 2000.
int32_t AdaptRegisterAccessRate(const RegisterObject& registers, uint16_t limit);

}  // namespace kd
