// The side signals that both boards treat alike: trigger, chroma filter and digital I/O.
#pragma once

#include <cstdint>

#include "driver/digitizer/digitizer.h"

namespace kd {

constexpr PortField kDigitalInput{Port::Status, 0x08};

// SELINPUT 10 and 11 do not choose an input but work the second selector.
constexpr uint16_t kSecondSelectorOff = 10;
constexpr uint16_t kSecondSelectorOn = 11;

uint16_t SelExtTrig(DeviceHandle& handle, uint16_t trigger);

// SELCHROMINANCEFILTER, given whether the board has that filter and what selects it.
uint16_t SelectChromaFilter(DeviceHandle& handle, uint16_t filter, bool exists, PortField field,
                            uint16_t code);

// These two do nothing until the board is initialised.
uint32_t ReadDigIO(DeviceHandle& handle);
void WriteDigitalOutputs(DeviceHandle& handle, PortField outputs, uint32_t bits);

}  // namespace kd
