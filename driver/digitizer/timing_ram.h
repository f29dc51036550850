// The two timing RAMs, which mark the pixels of a line and the lines of a field that are captured.
// Commands edit the wanted images; LoadTimingRam transfers them.
#pragma once

#include <cstdint>

#include "driver/digitizer/digitizer.h"

namespace kd {

// Bits of an entry.
constexpr uint8_t kClampPulse = 0x01;
constexpr uint8_t kMidLine = 0x08;
constexpr uint8_t kCapturedEntry = KD_TIMING_CAPTURED;

// Sets or clears bits of every step-th entry from `start` to `end`. The step is not 0.
void SetTimingRamBits(TimingImage& image, uint16_t start, uint16_t end, uint16_t step, uint8_t bits,
                      bool set);

// Makes `count` entries the captured ones, spread evenly from `start` to `end`, singly or in pairs.
void FillTimingRamWindow(TimingImage& image, uint16_t start, uint16_t end, uint16_t count,
                         int pairing);

// Tables 0 and 1 are SetTimingRamBits on the two RAMs, 2 and 3 FillTimingRamWindow with `step` as
// the count.
int32_t SetVideoTiming(DeviceHandle& handle, uint16_t table, uint16_t start, uint16_t end,
                       uint16_t step, uint16_t bits, uint16_t set);

// Moves only the changed entries when it can. Error 110 when they do not read back.
void LoadTimingRam(DeviceHandle& handle);

}  // namespace kd
