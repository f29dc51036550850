// The pixel work of reformat.
#pragma once

#include <cstdint>
#include <span>

#include "plugins/reformat/params.h"

namespace kd {

enum class Conversion { Copied, LineWise, SingleLine, InvalidMode };

// Copies `input` to `output` or re-orders its taps, as `block` says. `outputPitch` is that of the
// output image's own header. Whatever the block and the pitch hold, nothing outside the two spans
// is touched: the whole lines that fit are converted, and the rest of the output is left alone.
Conversion ConvertImage(const TImgConvParams& block, std::span<const uint8_t> input,
                        std::span<uint8_t> output, uint32_t outputPitch);

}  // namespace kd
