// Video modes: a signal type, a timing format and a colour norm.
#pragma once

#include <cstdint>

#include "driver/digitizer/digitizer.h"

namespace kd {

// The low byte is a row of the mode table, and bits 8 to 10 choose a sync polarity. With bit 15,
// the three lowest hexadecimal digits are norm, format and signal themselves.
uint16_t SelVideoMode(DeviceHandle& handle, uint16_t word);

// Steps for a board's applyVideoMode.
void SetRgbSyncMode(DeviceHandle& handle, uint16_t word);
// Sets the timing RAMs, the stored acquire definition and the pixel clock. False for a format that
// leaves them alone.
bool ApplyTimingFormat(DeviceHandle& handle, TimingFormat format);

}  // namespace kd
