// Each kind of chip, as far as a ZETA's host can drive it.
#include "tests/driver/chips/frames.h"
#include "tests/support/driver_test.h"

namespace kdtest {
namespace {

enum ChipNumber : uint32_t { kDummy = 0, kPort30 = 1, kPort51 = 4, kLca0 = 5, kMsvp = 7, kDac = 8 };
// With a shift of 0 this mask replaces a register's value; a narrower mask merges into what the
// driver remembers.
constexpr uint32_t kWhole = 0xFFFF;

class Chips : public DriverTest {
 protected:
  // The number of values is passed along with them, and several values go to consecutive
  // registers.
  Frames Write(ChipNumber chip, uint32_t reg, uint32_t mask, uint32_t shift, auto... values) {
    return FramesOf(
        [&] { CALL(device, ChipWriteData, chip, reg, mask, shift, sizeof...(values), values...); });
  }

  // Members are destroyed only after TearDown, so the device has to be closed by hand before the
  // base class clears up.
  void TearDown() override {
    device.Close();
    DriverTest::TearDown();
  }

  Device device = Open(BoardType::Zeta);
};

TEST_F(Chips, APortRemembersItsValueAndTakesItsAddressFromBits12To14) {
  EXPECT_EQ(Write(kPort30, 0, kWhole, 0, 0x0121), (Frames{{0x30, 0x01, 0x21}}));
  // The remembered word becomes 0x1121. Its bits 12 to 14 move the address from 0x30 to 0x32 and
  // are left out of the data bytes.
  EXPECT_EQ(Write(kPort30, 0, 0x1000, 12, 1), (Frames{{0x32, 0x01, 0x21}}));
  // 3 shifted by 1 is 6, so bit 2 is set although the mask covers bit 1 only: 0x21 becomes 0x27.
  EXPECT_EQ(Write(kPort30, 0, 0x0002, 1, 3), (Frames{{0x32, 0x01, 0x27}})) << "not clipped";
  EXPECT_EQ(Write(kPort51, 0, kWhole, 0, 1), Frames{});
  EXPECT_EQ(Write(kDummy, 0, kWhole, 0, 1), Frames{});
  EXPECT_EQ(device.TakeError(), kOk);

  FailTransfer(1);
  Write(kPort30, 0, kWhole, 0, 0xF400);
  EXPECT_EQ(device.TakeError(), (Error{51, "Sport write wf - no i2c write acknowledge"}));
  // The failed write was remembered all the same: 0xF400 becomes 0xF401, which gives address 0x3E
  // and data 0x04, 0x01.
  EXPECT_EQ(Write(kPort30, 0, 0x0001, 0, 1), (Frames{{0x3E, 0x04, 0x01}}));
}

TEST_F(Chips, AnLcaWordHasTwelveBitsFromTwoDevices) {
  kdsim::SetLcaStatus(0, 0, 0x5AB);
  const auto word = [&] { return CALL(device, GetDeviceInfo, 3, 0, 0); };
  EXPECT_EQ(word(), 0x5AB);
  // A field write first reads the word: eight low bits from 0x15, the high four from the upper
  // half of 0x71's byte. Then 0x5AB becomes 0x5CB. The whole write below needs no read, and its
  // addresses are 0x10 plus twice the register.
  EXPECT_EQ(Write(kLca0, 2, 0x0F0, 4, 0xC),
            (Frames{{0x15, 0xAB}, {0x71, 0x50}, {0x14, 0x05, 0xCB}}));
  EXPECT_EQ(Write(kLca0, 6, kWhole, 0, 0x123, 0x456),
            (Frames{{0x1C, 0x01, 0x23}, {0x1E, 0x04, 0x56}}));

  for (const int read : {0, 1}) {
    FailTransfer(read + 1);
    // The failing read is tried three times. If it is the first, the second is never begun, so
    // there are 3 frames; if it is the second, the good first one makes 4.
    EXPECT_EQ(FramesOf([&] { EXPECT_EQ(word(), 0); }).size(), 3U + read);
    EXPECT_EQ(device.TakeError(), (Error{51, "Sport read wf " + std::to_string(read) +
                                                 " - no i2c read data acknowledge"}));
  }
}

TEST_F(Chips, TheDacGetsChannelRangeAndCodeOneBitAtATime) {
  // The low eight bits are the code and bit 8 is the range. Up to 255 the code is the value
  // itself; from 256 on the range bit is set and the code is half the value, at most 0xFF. So 300
  // gives 0x100 + 150 = 0x196 below the channel bits 0x400.
  const std::pair<uint16_t, uint32_t> words[] = {
      {300, 0x596}, {255, 0x4FF}, {256, 0x580}, {1000, 0x5FF}};
  for (const auto& [value, word] : words) {
    CALL(device, SetReference, 0, 3, value);
    EXPECT_EQ(kdsim::Inspect().dacWord.value, word) << value;
    EXPECT_EQ(kdsim::Inspect().dacWord.bits, 12);
  }
  Frames bits;
  // 0x596 with the highest bit first, each bit in a frame of its own.
  for (const uint8_t bit : {0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0}) bits.push_back({0x20, 0, bit});
  EXPECT_EQ(Write(kDac, 2, kWhole, 0, 300), bits);
  EXPECT_EQ(Write(kDac, 8, kWhole, 0, 300), Frames{});
  EXPECT_EQ(Write(kDac, 2, kWhole, 1, 300), Frames{}) << "a field request";

  FailTransfer(1);
  // The failed first bit is sent three times, and the other eleven still follow.
  EXPECT_EQ(Write(kDac, 2, kWhole, 0, 300).size(), 3U + 11);
  EXPECT_EQ(device.TakeError(), (Error{51, "Sport write bf - no i2c write acknowledge"}));
}

TEST_F(Chips, TheVideoProcessorsFieldsMergeIntoItsShadow) {
  // Only the low byte of 0x1A3 goes out.
  EXPECT_EQ(Write(kMsvp, 125, kWhole, 0, 0x1A3), (Frames{{0x8A, 125, 0xA3}}));
  EXPECT_EQ(Write(kMsvp, 125, 0x0F, 0, 5), (Frames{{0x8A, 125, 0xA5}}));
  EXPECT_FALSE(kdsim::Transfers().at(0).prst);
  // A field of this register sends nothing, whereas the whole write of the same value below does.
  EXPECT_EQ(Write(kMsvp, 118, 0x0F, 0, 5), Frames{});
  EXPECT_EQ(Write(kMsvp, 118, kWhole, 0, 5), (Frames{{0x8A, 118, 5}}));
  EXPECT_EQ(Write(kMsvp, 150, kWhole, 0, 1, 2), (Frames{{0x8A, 150, 1}, {0x8A, 151, 2}}));

  FailTransfer(1);
  Write(kMsvp, 122, kWhole, 0, 0x55);
  EXPECT_EQ(device.TakeError(),
            (Error{51, "mc44011s write($8a:$7a,$55) - no i2c write acknowledge"}));
  // Here too the shadow took the value whose transfer failed: 0x55 with a new upper half is 0x65.
  EXPECT_EQ(Write(kMsvp, 122, 0xF0, 4, 6), (Frames{{0x8A, 122, 0x65}}));
}

// Packs the dividers into 21 bits. q must be at least 2 and p at least 3, or the subtraction
// wraps. PllWord(1, 26, 69, 8) is 24 + 0x80 + (66 << 10) + (8 << 17) = 0x110898.
constexpr uint32_t PllWord(uint32_t g, uint32_t q, uint32_t p, uint32_t range) {
  return (q - 2) | g << 7 | (p - 3) << 10 | range << 17;
}

TEST_F(Chips, TheSynthesiserGetsTheNearestDividers) {
  // A negative frequency is that of the auxiliary clock, which has no divider behind it.
  const auto word = [&](double megahertz) {
    CALL(device, SetPixelFreq, -megahertz);
    return kdsim::Inspect().synthesiser[3];
  };
  const uint32_t reference = PllWord(2, 15, 30, 2);
  const std::pair<double, uint32_t> cases[] = {
      {14.75, PllWord(2, 33, 68, 3)},
      {38, PllWord(1, 26, 69, 8)},
      {40, PllWord(1, 34, 95, 8)},
      {120.5, reference},
      {0.3, reference},
      // The ends of the output range, of the last divider and of the first oscillator range.
      {0.38, PllWord(7, 63, 107, 0)},
      {120, PllWord(0, 21, 88, 12)},
      {49.9, PllWord(1, 33, 115, 11)},
      {50, PllWord(0, 63, 110, 0)},
      {50.95, PllWord(0, 68, 121, 0)},
      {51.05, PllWord(0, 23, 41, 1)},
  };
  for (const auto& [megahertz, wanted] : cases) EXPECT_EQ(word(megahertz), wanted) << megahertz;
  ASSERT_EQ(device.Run("DisableChecks 1"), kOk);
  // Without the checks a frequency below the range gets dividers of its own, but one above it
  // still falls back to the reference.
  EXPECT_EQ(word(0.3), PllWord(7, 44, 59, 0));
  EXPECT_EQ(word(120.5), reference);

  std::string wanted = "131313131310202";
  // The number of the synthesiser's register sits above the 21 bits of the word; it is the 3 that
  // indexes synthesiser above.
  const uint32_t data = 3 << 21 | PllWord(1, 26, 69, 8);
  // The lowest bit goes first, and each bit takes four states of the two lines, a state being
  // written as one digit from 0 to 3.
  for (int bit = 0; bit < 24; ++bit) wanted += data >> bit & 1 ? "2013" : "3102";
  std::string states;
  for (const auto& frame : FramesOf([&] { word(38); })) states += '0' + (frame.at(2) & 3);
  EXPECT_THAT(states, ::testing::StartsWith(wanted + "313"));
}

}  // namespace
}  // namespace kdtest
