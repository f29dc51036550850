/*
 * Checks the size arithmetic behind reformat's output on headers chosen to overflow 32 or even 64
 * bits. Sizes that cannot be held must come out as cut lines, 0 or a negative number, not as a
 * small wrapped product.
 */
#include "plugins/reformat/params.h"

#include <gmock/gmock.h>

namespace kd {
namespace {

TIMAGE Header(uint32_t pitch, uint32_t width, uint32_t height, uint16_t bits) {
  TIMAGE header{};
  header.pitch = pitch;
  header.width = width;
  header.height = height;
  header.bitsPerPixel = bits;
  header.bytesPerPixel = (bits + 7) / 8;
  return header;
}

TEST(ReformatParams, AnOutputFitsOrIsCutToTheLinesThatDo) {
  constexpr uint32_t kBuffer = 1280 * 960;
  // A line takes the larger of the pitch and the width in whole bytes. At 9 bits, 1280 pixels need
  // 2560 bytes, so 1228800 / 2560 leaves 480 lines; at a pitch of 65536, 18 lines fit.
  const struct {
    TIMAGE output;
    uint32_t lines;
  } cases[] = {
      {Header(1280, 640, 960, 16), 960},
      {Header(1280, 640, 961, 16), 960},
      {Header(1280, 1280, 960, 16), 480},
      {Header(1280, 1280, 960, 9), 480},
      {Header(640, 1280, 960, 8), 960},
      // Products that are small in 32 bits, and one that is 0 even in 64.
      {Header(65536, 1, 65536, 8), 18},
      {Header(1, 65536, 65536, 8), 18},
      {Header(1, 0x80000000, 1, 16), 0},
      {Header(1, 0x80000000, 0x80000000, 32), 0},
  };
  for (const auto& [output, lines] : cases) {
    SCOPED_TRACE(testing::Message() << output.pitch << " " << output.width << "x" << output.height);
    TImgConvParams block{};
    block.output = output;
    EXPECT_EQ(OutputFits(block, kBuffer), lines == output.height);
    TIMAGE image{};
    DescribeOutput(block, kBuffer, image);
    EXPECT_EQ(image.height, lines);
  }
}

TEST(ReformatParams, TheOutputHasRoomForPaddedLines) {
  EXPECT_EQ(WidthToHold(Header(1280, 640, 1, 16)), 640U);
  // 32 bytes hold 10 pixels of 3 bytes and a part of another, so the width is rounded up.
  EXPECT_EQ(WidthToHold(Header(32, 10, 1, 24)), 11U);
  EXPECT_EQ(WidthToHold(Header(960, 640, 1, 12)), 640U);
  EXPECT_EQ(WidthToHold(Header(UINT32_MAX, 1, 1, 16)), 0x80000000U);
  EXPECT_EQ(WidthToHold(Header(8, 8, 1, 0)), 8U);
  // The product is 2^32 + 65536, which would wrap to 65536.
  EXPECT_EQ(ImageBytes(Header(65537, 1, 65536, 8)), 0U);
}

TEST(ReformatParams, StepsPastTheLargestNumberTurnNegative) {
  EXPECT_LT(Stepped(INT32_MAX, Step::Plus1), 0);
  EXPECT_LT(Stepped(0x40000000, Step::Double), 0);
}

}  // namespace
}  // namespace kd
