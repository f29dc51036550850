// For pixels of one byte, the LX's two digitiser channels take turns (variant 2), which doubles the
// highest pixel clock. Every other format uses variant 1.
#pragma once

#include <cstdint>

#include "driver/lx/lx.h"

namespace kd {

// Returns the format, or None when the board cannot deliver it.
ColorFormat SelectSignalVariant(DeviceHandle& handle, ColorFormat format);
void ApplySignalVariant(DeviceHandle& handle);

double MaxPixelClockLx(const DeviceHandle& handle);
int TimingPairingLx(const DeviceHandle& handle);

uint16_t SelColorModeLx(DeviceHandle& handle, uint16_t word);
// Brings the colour mode in force, with its signal variant, onto a board that has just been set up.
void ApplyColourModeLx(DeviceHandle& handle);

}  // namespace kd
