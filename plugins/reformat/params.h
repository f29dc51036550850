// reformat's parameter block, and every size that follows from it. A block may hold anything: hosts
// store it and hand it back unchecked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugins/host/image.h"

namespace kd {

enum TapMode : uint8_t { LINE_WISE = 0, SINGLE_LINE = 1 };

constexpr int kMinTaps = 2;
constexpr int kMaxTaps = 4;

struct TImgConvParams {
  TIMAGE output;               // the header to produce
  TIMAGE input;                // that of the last input image
  uint32_t tapTransformation;  // 0: plain copy
  uint16_t reserved76;
  uint8_t tapMode;
  uint8_t tapCount;
};
static_assert(sizeof(TImgConvParams) == 80 && offsetof(TImgConvParams, input) == 36 &&
              offsetof(TImgConvParams, tapTransformation) == 72 &&
              offsetof(TImgConvParams, tapMode) == 78 && offsetof(TImgConvParams, tapCount) == 79);

// The dialog edits the block as 32-bit words. The last of these takes in the 16 bits that follow.
enum BlockWord { kPitchWord = 2, kWidthWord = 3, kHeightWord = 4, kBitsWord = 8 };

enum class Step { Plus1 = 1, Minus1, Plus8, Minus8, Double, Halve };

// A count outside 2 to 4 counts as 2.
int TapCount(const TImgConvParams& block);

// Pitch times height; 0 for a header that no image in a 32-bit process can have.
uint32_t ImageBytes(const TIMAGE& image);

// The width of an image with unpadded lines that has room for all bytes of `input`.
uint32_t WidthToHold(const TIMAGE& input);

// Also true when either is null.
bool SameImageSize(const TIMAGE* a, const TIMAGE* b);

// Brings the block in line with a new input image. True when the block has changed.
bool AdoptInput(TImgConvParams& block, const TIMAGE& input);

// Gives `image` the block's output header, cut to the lines that fit into `capacity` bytes.
void DescribeOutput(const TImgConvParams& block, uint32_t capacity, TIMAGE& image);

// Whether the block's output fits into `bufferSize` bytes. Nothing fits into 0.
bool OutputFits(const TImgConvParams& block, uint32_t bufferSize);

int32_t GetWord(const TImgConvParams& block, int word);
void SetWord(TImgConvParams& block, int word, int32_t value);
int32_t Stepped(int32_t value, Step step);

}  // namespace kd
