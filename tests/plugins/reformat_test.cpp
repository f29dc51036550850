/*
 * Tests reformat's conversion without its window. A test puts a ReformatBlock in with Set, lets
 * CreateOutput adapt it to the input and build an image, and then has Calculate fill that image.
 * Results are judged by bytes, headers and log texts, and by the untouchable page behind each
 * image, which stops an access past its end.
 */
#include <gmock/gmock.h>

#include "tests/plugins/host.h"

namespace kd::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Reformat : public testing::Test {
 protected:
  static std::vector<uint8_t> BytesOf(const Image& image, size_t count) {
    return {image->data, image->data + count};
  }

  Grabber grabber;
  Plugin plugin{"reformat.dll"};
};

TEST_F(Reformat, ConvertsAndLogsInEachMode) {
  // Neither these capabilities, nor this type, nor a null function makes the export refuse the
  // grabber.
  grabber.caps[1] = 0;
  grabber.type = 9;
  EXPECT_EQ(plugin.CallExport(4, {0, Word(&grabber)}), 1U);
  EXPECT_EQ(plugin.Offer(&grabber), 1);
  EXPECT_EQ(plugin.Get<ReformatBlock>(), ReformatBlock{});

  const Image input = MakeImage(4, 4, 2, 8);
  // With two taps the first mode deals the whole image out: bytes 0, 2, 4, 6 fill line one and 1,
  // 3, 5, 7 line two. The second does so within each line, so 0 1 2 3 becomes 0 2 1 3. Without
  // taps the mode is ignored, even an invalid 5. The 256 shows that the whole word switches taps
  // on, not its low byte.
  const struct {
    uint32_t tapsOn;
    uint8_t mode;
    std::vector<uint8_t> bytes;
    const char* log;
  } cases[] = {
      {0, 5, {0, 1, 2, 3, 4, 5, 6, 7}, "4 TImgConv::CalculateImage: Just copied image data.\n"},
      {1,
       0,
       {0, 2, 4, 6, 1, 3, 5, 7},
       "4 TImgConv::CalculateImage: Calculated in LINE_WISE mode.\n"},
      {256,
       1,
       {0, 2, 1, 3, 4, 6, 5, 7},
       "4 TImgConv::CalculateImage: Calculated in SINGLE_LINE mode.\n"},
      {1,
       5,
       {0, 0, 0, 0, 0, 0, 0, 0},
       "1 TImgConv::CalculateImage: ERROR! Invalid transformation mode!\n"},
  };
  for (const auto& [tapsOn, mode, bytes, log] : cases) {
    // Has to come before Get, because it sets the block's tap count to 2.
    const Image output = plugin.CreateOutput(input);
    auto block = plugin.Get<ReformatBlock>();
    block.tapsOn = tapsOn;
    block.mode = mode;
    plugin.Set(block);
    EXPECT_EQ(plugin.Calculate(input, output), 1);
    EXPECT_EQ(BytesOf(output, 8), bytes);
    EXPECT_THAT(grabber.TakeCalls(), ElementsAre(log));
  }

  // Null takes the earlier grabber away, so nothing is logged any more.
  EXPECT_EQ(plugin.Offer(nullptr), 1);
  plugin.Calculate(input, plugin.CreateOutput(input));
  EXPECT_THAT(grabber.TakeCalls(), IsEmpty());
}

TEST_F(Reformat, TheBlockFollowsTheInput) {
  const Image first = MakeImage(640, 640, 480, 8);
  first->flags = 4 | 16;
  first->word20 = 77;
  Image output = plugin.CreateOutput(first);
  EXPECT_EQ(plugin.Get<ReformatBlock>(), (ReformatBlock{*first, *first, 0, 0, 0, 2}));
  EXPECT_EQ(output->Shape(), "640 640x480 8");
  // Of the input's flags the new image takes over the 4 but not the 16.
  EXPECT_EQ(output->flags, 4);
  EXPECT_EQ(UpdatesOf(output), 1);

  // The same input again leaves the user's output as it is, but corrects the tap count.
  auto block = plugin.Get<ReformatBlock>();
  block.output = {.pitch = 700, .width = 300, .height = 200, .bytes = 9, .bits = 12};
  block.taps = 7;
  plugin.Set(block);
  output = plugin.CreateOutput(first);
  EXPECT_EQ(output->Shape(), "700 300x200 12");
  // Derived from the 12 bits, (12 + 7) / 8 = 2, and not from the 9 in the block.
  EXPECT_EQ(output->bytes, 2);
  EXPECT_EQ(output->flags, 0);
  EXPECT_EQ(plugin.Get<ReformatBlock>().taps, 2);

  const Image deeper = MakeImage(1280, 640, 480, 16);
  output = plugin.CreateOutput(deeper);
  // The input's size is still 640x480, so the user's 300x200 stays. The depth follows the input,
  // and the pitch becomes 300 * 2 = 600.
  EXPECT_EQ(output->Shape(), "600 300x200 16");
  block = plugin.Get<ReformatBlock>();
  EXPECT_EQ(block.output.bytes, 2);
  EXPECT_EQ(block.input, *deeper);

  // An input without lines gets an image of its own shape, but leaves the block as it was.
  output = plugin.CreateOutput(MakeImage(64, 64, 0, 8));
  EXPECT_EQ(output->Shape(), "64 64x0 8");
  EXPECT_EQ(UpdatesOf(output), 0);
  EXPECT_EQ(plugin.Get<ReformatBlock>(), block);

  // One line less is another size, so the user's output gives way to the whole input.
  EXPECT_EQ(plugin.CreateOutput(MakeImage(1280, 640, 479, 16))->Shape(), "1280 640x479 16");
}

TEST_F(Reformat, CopiesPaddedLinesWhole) {
  // Each line has 30 bytes of pixels and 2 of padding, which are copied too: 32 * 50 = 1600.
  const Image input = MakeImage(32, 10, 50, 24);
  const Image output = plugin.CreateOutput(input);
  plugin.Calculate(input, output);
  EXPECT_EQ(output->Shape(), "32 10x50 24");
  EXPECT_EQ(BytesOf(output, 1600), BytesOf(input, 1600));
}

// The host owns the images that it is given: it may free the last one built and get another one
// at its address, or point it at other pixels. Only its header then says what it holds.
TEST_F(Reformat, TakesAnOutputImageThatTheHostChangedAtItsHeader) {
  const Image input = MakeImage(4000, 4000, 1, 8);
  const Image output = plugin.CreateOutput(input);
  // Holds 100 bytes where CreateOutput made 4000, so a remembered size would run past its end.
  const Image other = MakeImage(100, 100, 1, 8);
  *output = *other;
  plugin.Calculate(input, output);
  EXPECT_EQ(BytesOf(other, 100), BytesOf(input, 100));
}

// Both images end at a page that cannot be touched.
TEST_F(Reformat, NoBlockLeadsOutsideTheImages) {
  const Image input = MakeImage(64, 64, 48, 8);
  const Image small = MakeImage(64, 64, 5, 8);
  const uint32_t sizes[] = {0, 1, 48, 64, 65, 65536, 0x80000000, UINT32_MAX};
  for (const uint32_t pitch : sizes) {
    for (const uint32_t height : sizes) {
      for (const uint8_t taps : {0, 3, 4}) {
        // With taps at 0 the plain copy runs; otherwise even heights choose mode 0 and odd ones
        // mode 1.
        ReformatBlock block{.output = {.pitch = pitch, .width = 40, .height = height, .bits = 16},
                            .input = *input,
                            .tapsOn = taps,
                            .mode = static_cast<uint8_t>(height % 2),
                            .taps = taps};
        plugin.Set(block);
        const Image output = plugin.CreateOutput(input);
        // A line needs at least 40 * 2 = 80 bytes, so of the input's 3072 bytes at most 38 lines
        // remain. The product is taken in 64 bits so that it cannot wrap and pass.
        ASSERT_LE(uint64_t{std::max(output->pitch, 80U)} * output->height, 64U * 48);
        plugin.Calculate(input, output);
        // First the input is shorter than the output was made for, then the output is: reading and
        // writing must each stop at the smaller image.
        plugin.Calculate(small, output);
        plugin.Calculate(input, small);
      }
    }
  }
}

}  // namespace
}  // namespace kd::test
