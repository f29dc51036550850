// LCA 1: the look-up tables, the colour-space conversion, and the colour modes that use them.
#pragma once

#include <cstdint>

#include "driver/zeta/zeta.h"

namespace kd {

void InstallLutCommands(DeviceHandle& handle);

uint16_t SelColorMode(DeviceHandle& handle, uint16_t word);
// Brings the colour mode in force, with its tables, onto a board that has just been set up.
void ApplyColourMode(DeviceHandle& handle);
// None for a format that LCA 1 cannot deliver as it is set.
ColorFormat DeliverableFormat(DeviceHandle& handle, ColorFormat format);

// Any mode but 0 leaves the conversion to the host, which sets it with SetCSCReg.
uint16_t SelCSCMode(DeviceHandle& handle, uint16_t mode);
// A user function: writes a field of LCA 1 through its shadow.
void SetCSCReg(DeviceHandle& handle, uint16_t reg, uint16_t mask, uint16_t shift, uint16_t value);

}  // namespace kd
