// The pixel clock: from the synthesiser through a post divider, or from outside.
#pragma once

#include <cstdint>

#include "driver/digitizer/digitizer.h"

namespace kd {

// While the clock comes from outside, the LX uses these bits for its delay line.
constexpr PortField kPostDivider{Port::Clock, 0x1C};

// Returns the previous frequency. A negative one goes to the auxiliary clock.
double SetPixelFreq(DeviceHandle& handle, double megahertz);
void SetAuxClock(DeviceHandle& handle, double megahertz);

void SelectInternalClock(DeviceHandle& handle);
// The sign of `clock` is the polarity. `divider`, on a board that has one, takes its size less 1.
void SelectExternalClock(DeviceHandle& handle, int16_t clock, const PortField* divider);

}  // namespace kd
