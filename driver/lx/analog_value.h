// SETANALOGVALUE: the analog switches and the serial analog word that only the LX-A has.
#pragma once

#include <cstdint>

#include "tessara.h"

namespace kd {

// The selector's low byte says what to set; for the serial word, its high byte is the bit count.
void SetAnalogValueLx(DeviceHandle& handle, uint16_t selector, int16_t value);

}  // namespace kd
