// The decoder's scaler: what it cuts from a field, and in which size and format it delivers that.
#pragma once

#include <cstdint>

#include "driver/dx/dmsd.h"
#include "driver/framework/bridge/color_format.h"

namespace kd {

// The decoder keeps each size in ten bits, and a larger one would wrap.
constexpr int32_t kDmsdLargestSize = (1 << 10) - 1;
constexpr bool FitsDmsdSize(int32_t size) { return size >= 0 && size <= kDmsdLargestSize; }

// Both are clamped to 3..511.
Status DmsdSetCropStart(DmsdHandle& decoder, int32_t x, int32_t y);
// A size that does not fit is refused, and nothing is written.
Status DmsdSetCropSize(DmsdHandle& decoder, int32_t width, int32_t height);

// Set the format first: grey pixels travel in pairs, and the width counts those.
Status DmsdSetOutputFormat(DmsdHandle& decoder, ColorFormat format);
Status DmsdSetOutputSize(DmsdHandle& decoder, int32_t width, int32_t height);

// The settings of SETSCALERMODE.
Status DmsdSetPrefilter(DmsdHandle& decoder, uint32_t type, uint16_t horizontal, uint16_t vertical);
Status DmsdSetFilterSwitch(DmsdHandle& decoder, uint32_t which, bool on);
Status DmsdSetScaleFactors(DmsdHandle& decoder, int32_t factor1, int32_t factor2);
Status DmsdSetScalerFilter(DmsdHandle& decoder, uint32_t filter, bool flag);
Status DmsdSetCoefficients(DmsdHandle& decoder,
                           const std::array<int32_t, kDmsdCoefficients>& coefficients);

}  // namespace kd
