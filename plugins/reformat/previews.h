// The diagrams that show where the first four pixels of a line end up.
#pragma once

#include "forms/bitmap.h"
#include "plugins/reformat/params.h"

namespace kd {

constexpr int kPreviewWidth = 207;
constexpr int kPreviewHeight = 71;

// The plain copy, then LINE_WISE with 2 to 4 taps, then SINGLE_LINE with 2 to 4 taps.
TImageList DrawPreviews();

// The block's place in that list. An invalid tap mode leads past its end.
size_t PreviewIndex(const TImgConvParams& block);

}  // namespace kd
