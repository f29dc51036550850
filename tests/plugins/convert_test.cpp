/*
 * Checks how pixels that arrive interleaved by tap are put in their places, against short results
 * written out by hand and against Reference, a slow model of the same rule. Converted fills the
 * output with kUntouched before the call, and Noise never produces that value, so comparing whole
 * buffers finds wrong pixels as well as writes where none belong. TapBlock describes the block,
 * while the pitch of the output image is passed separately and may differ.
 */
#include "plugins/reformat/convert.h"

#include <gmock/gmock.h>

#include <random>
#include <vector>

#include "plugins/reformat/tap_rows.h"

namespace kd {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kUntouched = 0xFF;

// Seeded by the size, so equal sizes give equal bytes and a failure repeats. The remainder keeps
// each byte at 254 or below.
Bytes Noise(size_t size) {
  std::minstd_rand random(size + 1);
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = random() % kUntouched;
  return bytes;
}

TImgConvParams TapBlock(int mode, int taps, uint32_t pitch, uint32_t height) {
  TImgConvParams block{};
  block.tapTransformation = 1;
  block.tapMode = mode;
  block.tapCount = taps;
  block.output.pitch = pitch;
  block.output.height = height;
  return block;
}

Bytes Converted(const TImgConvParams& block, const Bytes& input, size_t size, uint32_t pitch) {
  Bytes output(size, kUntouched);
  ConvertImage(block, input, output, pitch);
  return output;
}

// One cursor for each tap, and one byte at a time.
Bytes Reference(const TImgConvParams& block, const Bytes& input, size_t size, uint32_t pitch) {
  const uint32_t taps = block.tapCount;
  const bool lineWise = block.tapMode == LINE_WISE;
  const uint32_t run = lineWise ? block.output.pitch : block.output.pitch / taps;
  // Lines left over after whole groups of taps stay out: 7 lines with 3 taps give 2 repeats
  // line-wise and 6 on single lines.
  const uint32_t repeats = block.output.height / taps * (lineWise ? 1 : taps);
  std::vector<size_t> cursors(taps);
  for (uint32_t tap = 0; tap < taps; ++tap) cursors[tap] = tap * (lineWise ? pitch : pitch / taps);

  Bytes output(size, kUntouched);
  size_t source = 0;
  for (uint32_t repeat = 0; repeat < repeats; ++repeat) {
    for (uint32_t x = 0; x < run; ++x) {
      for (size_t& cursor : cursors) output.at(cursor++) = input.at(source++);
    }
    // Skips the runs of the other taps. The pitch argument set only the first spacing; from here
    // on the block's own pitch counts.
    for (size_t& cursor : cursors) cursor += (taps - 1) * run;
  }
  return output;
}

TEST(TapRows, PlainAndFastRowsSplitEveryLength) {
  for (int taps = 2; taps <= 4; ++taps) {
    for (size_t length = 0; length <= 70; ++length) {
      // Leaves 0 to 2 bytes between the rows, which must stay untouched. With 3 taps of length 2
      // the rows start at 0, 4 and 8, and source byte 5 goes to 2 * 4 + 1 = 9.
      const size_t distance = length + length % 3;
      const Bytes source = Noise(taps * length);
      Bytes expected((taps - 1) * distance + length, kUntouched);
      for (size_t at = 0; at < source.size(); ++at) {
        expected[at % taps * distance + at / taps] = source[at];
      }
      for (const TapRow row : {PlainTapRow(taps), FastTapRow(taps)}) {
        Bytes target(expected.size(), kUntouched);
        row(source.data(), target.data(), distance, length);
        ASSERT_EQ(target, expected) << taps << " taps of " << length;
      }
    }
    // Without SSSE3 the fast choice is the plain function itself.
    EXPECT_EQ(FastTapRow(taps) != PlainTapRow(taps), __builtin_cpu_supports("ssse3") != 0);
  }
}

TEST(ConvertImage, PutsTapsOnLinesOrSideBySide) {
  const Bytes input{10, 20, 11, 21, 12, 22, 13, 23};
  EXPECT_EQ(Converted(TapBlock(LINE_WISE, 2, 4, 2), input, 8, 4),
            (Bytes{10, 11, 12, 13, 20, 21, 22, 23}));
  EXPECT_EQ(Converted(TapBlock(SINGLE_LINE, 2, 4, 2), input, 8, 4),
            (Bytes{10, 11, 20, 21, 12, 13, 22, 23}));
}

TEST(ConvertImage, EqualsTheByteByByteReference) {
  for (const int mode : {LINE_WISE, SINGLE_LINE}) {
    for (int taps = 2; taps <= 4; ++taps) {
      for (const uint32_t pitch : {1, 3, 16, 47, 64, 65, 131, 202}) {
        for (const uint32_t height : {1, 4, 7, 13}) {
          // The output image keeps its own pitch when only the block was replaced.
          for (const uint32_t imagePitch : {pitch, pitch + 9, pitch / 2, 0U}) {
            const TImgConvParams block = TapBlock(mode, taps, pitch, height);
            const Bytes input = Noise(pitch * height);
            const size_t size = std::max(pitch, imagePitch) * height;
            // With an image pitch of 0 all taps start at the same byte, so the order in which they
            // overwrite each other is compared too.
            ASSERT_EQ(Converted(block, input, size, imagePitch),
                      Reference(block, input, size, imagePitch))
                << "mode " << mode << ", " << taps << " taps, " << pitch << " x " << height
                << " into pitch " << imagePitch;
          }
        }
      }
    }
  }
}

TEST(ConvertImage, ConvertsTheWholeLinesThatFit) {
  constexpr uint32_t kPitch = 60;
  // One byte less than eight lines, so seven are whole.
  constexpr size_t kShort = 8 * kPitch - 1;
  constexpr size_t kLong = 20 * kPitch;
  const Bytes input = Noise(kLong);
  const Bytes shortInput(input.begin(), input.begin() + kShort);

  // Seven lines fit: two groups of three taps, or seven single lines.
  for (const auto& [mode, lines] : {std::pair{LINE_WISE, 6}, {SINGLE_LINE, 7}}) {
    Bytes expected = Reference(TapBlock(mode, 3, kPitch, 9), input, kLong, kPitch);
    std::fill(expected.begin() + lines * kPitch, expected.end(), kUntouched);
    // The block asks for far more lines than there are, so the shorter buffer sets the limit:
    // first the input, then the output.
    const TImgConvParams block = TapBlock(mode, 3, kPitch, UINT32_MAX);
    EXPECT_EQ(Converted(block, shortInput, kLong, kPitch), expected);
    expected.resize(kShort);
    EXPECT_EQ(Converted(block, input, kShort, kPitch), expected);
  }
}

TEST(ConvertImage, SizesThatWrapWriteNothing) {
  const Bytes input = Noise(256);
  const Bytes untouched(256, kUntouched);
  for (const int mode : {LINE_WISE, SINGLE_LINE}) {
    for (int taps = 2; taps <= 4; ++taps) {
      // Times 4, 3 and 2 taps, the middle three wrap in 32 bits to 0, 2 and 8, which would pass
      // for small sizes.
      for (const uint32_t pitch : {0U, 0x40000000U, 0x55555556U, 0x80000004U, UINT32_MAX}) {
        EXPECT_EQ(Converted(TapBlock(mode, taps, pitch, UINT32_MAX), input, 256, 16), untouched);
        // An image pitch of 0 does not wrap: the taps land on one another and the output changes.
        if (pitch == 0) continue;
        EXPECT_EQ(Converted(TapBlock(mode, taps, 16, 16), input, 256, pitch), untouched);
      }
    }
  }
}

TEST(ConvertImage, OtherTapCountsCountAsTwoAndOtherModesWriteNothing) {
  const Bytes input = Noise(240);
  for (const int taps : {0, 1, 5, 255}) {
    EXPECT_EQ(Converted(TapBlock(LINE_WISE, taps, 20, 12), input, 240, 20),
              Reference(TapBlock(LINE_WISE, 2, 20, 12), input, 240, 20));
  }
  EXPECT_EQ(Converted(TapBlock(2, 2, 20, 12), input, 240, 20), Bytes(240, kUntouched));
}

TEST(ConvertImage, PlainCopyIgnoresTheBlockAndStopsAtTheShorterImage) {
  const Bytes input{1, 2, 3, 4};
  // An empty block has tapTransformation at 0, and its zero sizes do not limit the copy.
  EXPECT_EQ(Converted({}, input, 5, 0), (Bytes{1, 2, 3, 4, kUntouched}));
  EXPECT_EQ(Converted({}, input, 3, 0), (Bytes{1, 2, 3}));
  EXPECT_EQ(Converted({}, {}, 1, 0), Bytes{kUntouched});
}

}  // namespace
}  // namespace kd
