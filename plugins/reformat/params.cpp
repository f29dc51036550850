/*
 * Does the arithmetic on the parameter block: it adapts a block to a new input image, judges
 * whether an output fits a buffer and writes the resulting header. OutputFits and DescribeOutput
 * both rest on LinesThatFit, so the test of an edit and the cutting of a header agree. GetWord,
 * Stepped and SetWord let the dialog treat the block as an array of 32-bit words.
 */
#include "plugins/reformat/params.h"

#include <algorithm>
#include <cstring>

namespace kd {
namespace {

// Rounds up, so 15 bits take 2 bytes. The sum is formed as an int and cannot wrap.
uint16_t BytesForBits(uint16_t bits) { return (bits + 7) / 8; }

// How many lines of the header fit. Its pixels may reach further than its pitch.
uint64_t LinesThatFit(const TIMAGE& header, uint32_t capacity) {
  const uint64_t pixelBytes = uint64_t{header.width} * BytesForBits(header.bitsPerPixel);
  // With pitch 640, width 640 and 24 bits, a line reaches over 1920 bytes, so 307200 bytes hold
  // 160 lines, not 480.
  const uint64_t lineBytes = std::max<uint64_t>(header.pitch, pixelBytes);
  // Lines of no bytes take no room, so no height is too large for them.
  return lineBytes ? capacity / lineBytes : UINT32_MAX;
}

}  // namespace

int TapCount(const TImgConvParams& block) {
  return block.tapCount >= kMinTaps && block.tapCount <= kMaxTaps ? block.tapCount : kMinTaps;
}

uint32_t ImageBytes(const TIMAGE& image) {
  const uint64_t bytes = uint64_t{image.pitch} * image.height;
  return bytes <= UINT32_MAX ? bytes : 0;
}

uint32_t WidthToHold(const TIMAGE& input) {
  if (input.bytesPerPixel == 0) return input.width;
  const uint64_t pixelsPerPitch =
      (uint64_t{input.pitch} + input.bytesPerPixel - 1) / input.bytesPerPixel;
  return std::max<uint64_t>(input.width, pixelsPerPitch);
}

bool AdoptInput(TImgConvParams& block, const TIMAGE& input) {
  const bool sizeChanged = !SameImageSize(&block.input, &input);
  const bool pitchChanged = input.pitch != block.input.pitch;
  const bool countCorrected = block.tapCount != TapCount(block);
  if (!sizeChanged && !pitchChanged && !countCorrected) return false;

  block.tapCount = TapCount(block);
  if (sizeChanged) {
    block.output = input;
  } else if (pitchChanged) {
    // The chosen width and height survive a mere change of pitch: at width 320 and 2 bytes per
    // pixel the new pitch is 640.
    block.output.pitch = input.bytesPerPixel * block.output.width;
    block.output.bytesPerPixel = input.bytesPerPixel;
    block.output.bitsPerPixel = input.bitsPerPixel;
  }
  block.input = input;
  return true;
}

bool SameImageSize(const TIMAGE* a, const TIMAGE* b) {
  return !a || !b || (a->width == b->width && a->height == b->height);
}

void DescribeOutput(const TImgConvParams& block, uint32_t capacity, TIMAGE& image) {
  const TIMAGE& wanted = block.output;
  image.pitch = wanted.pitch;
  image.width = wanted.width;
  image.height = std::min<uint64_t>(wanted.height, LinesThatFit(wanted, capacity));
  // Worked out from the bits, because an edit in the dialog changes those and leaves bytesPerPixel
  // as it was.
  image.bytesPerPixel = BytesForBits(wanted.bitsPerPixel);
  image.flags = (image.flags & ~IMG_GREYSCALE) | (wanted.flags & IMG_GREYSCALE);
  image.bitsPerPixel = wanted.bitsPerPixel;
}

bool OutputFits(const TImgConvParams& block, uint32_t bufferSize) {
  // Size 0 needs its own test, as LinesThatFit(…, 0) would still admit a height of 0 or lines of
  // no bytes.
  return bufferSize != 0 && block.output.height <= LinesThatFit(block.output, bufferSize);
}

int32_t GetWord(const TImgConvParams& block, int word) {
  int32_t value = 0;
  std::memcpy(&value, reinterpret_cast<const char*>(&block) + word * sizeof(value), sizeof(value));
  return value;
}

void SetWord(TImgConvParams& block, int word, int32_t value) {
  std::memcpy(reinterpret_cast<char*>(&block) + word * sizeof(value), &value, sizeof(value));
}

int32_t Stepped(int32_t value, Step step) {
  const uint32_t wrapping = value;  // too large a result turns negative, and is refused as such
  switch (step) {
    case Step::Plus1:
      return wrapping + 1;
    case Step::Minus1:
      return wrapping - 1;
    case Step::Plus8:
      return wrapping + 8;
    case Step::Minus8:
      return wrapping - 8;
    case Step::Double:
      return wrapping * 2;
    case Step::Halve:
      return value / 2;
  }
  return value;
}

}  // namespace kd
