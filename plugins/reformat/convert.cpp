#include "plugins/reformat/convert.h"

#include <algorithm>
#include <cstring>

#include "plugins/reformat/tap_rows.h"

namespace kd {
namespace {

// Both tap modes split rows of taps * length bytes, which follow each other without a gap.
struct TapLayout {
  uint32_t taps;
  uint32_t length;    // of one tap in a row
  uint32_t distance;  // from one tap to the next in the output
  uint32_t rows;
};

void SplitTaps(const TapLayout& layout, std::span<const uint8_t> input, std::span<uint8_t> output) {
  const uint64_t step = uint64_t{layout.taps} * layout.length;
  const uint64_t reach = uint64_t{layout.taps - 1} * layout.distance + layout.length;
  if (step == 0 || reach > output.size()) return;
  const size_t rows =
      std::min<uint64_t>({layout.rows, input.size() / step, (output.size() - reach) / step + 1});

  // The taps overlap when the block has a larger pitch than the output image.
  const TapRow split =
      layout.distance < layout.length ? PlainTapRow(layout.taps) : FastTapRow(layout.taps);
  for (size_t row = 0; row < rows; ++row) {
    const size_t offset = row * step;
    split(&input[offset], &output[offset], layout.distance, layout.length);
  }
}

}  // namespace

Conversion ConvertImage(const TImgConvParams& block, std::span<const uint8_t> input,
                        std::span<uint8_t> output, uint32_t outputPitch) {
  if (!block.tapTransformation) {
    const size_t bytes = std::min(input.size(), output.size());
    if (bytes) std::memmove(output.data(), input.data(), bytes);
    return Conversion::Copied;
  }

  const uint32_t taps = TapCount(block);
  const uint32_t pitch = block.output.pitch;
  const uint32_t groups = block.output.height / taps;
  switch (block.tapMode) {
    case LINE_WISE:
      SplitTaps({taps, pitch, outputPitch, groups}, input, output);
      return Conversion::LineWise;
    case SINGLE_LINE:
      SplitTaps({taps, pitch / taps, outputPitch / taps, groups * taps}, input, output);
      return Conversion::SingleLine;
    default:
      return Conversion::InvalidMode;
  }
}

}  // namespace kd
