// The settings of the video processor. Without one, the writes do nothing and reads give 0.
#pragma once

#include <cstdint>

#include "driver/zeta/zeta.h"

namespace kd {

void MsvpInit(DeviceHandle& handle);
void MsvpSetNorm(DeviceHandle& handle, Norm norm);
void MsvpSetInputMode(DeviceHandle& handle, bool lumaChroma);
// The processor has two inputs behind the board's multiplexer.
void MsvpSelectInput(DeviceHandle& handle, bool first);

// -1 without a processor or when it does not answer.
int32_t ReadMsvpIdentity(DeviceHandle& handle, uint32_t value);

// Values 1 to 17 are the processor's six-bit controls, on a scale of 0 to 255.
uint16_t SetAnalogValue(DeviceHandle& handle, uint16_t number, int16_t value);

}  // namespace kd
