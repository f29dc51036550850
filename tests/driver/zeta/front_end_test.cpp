// Inputs, sync, clocks, filters, levels and digital I/O.
#include "tests/driver/zeta/zeta_test.h"

namespace kdtest {
namespace {

using namespace ::testing;
using ZetaFrontEnd = ZetaTest;

TEST_F(ZetaFrontEnd, RoutesInputAndSyncByTheSignal) {
  const Device device = OpenZeta();
  EXPECT_EQ(Writes(device, "SELINPUT 2"), "30:0019 30:0039 ");
  ExpectRefused(device, {{"SELINPUT 3", Illegal("RGB input #3")},
                         {"SELINPUT 9", Illegal()},
                         {"SELINPUT 12", Illegal()},
                         {"SELSYNCINPUT 10", Illegal("sync input #10")}});
  // Returns the input selected before, which the refused lines have not changed. Input 0 then
  // reads back as 1.
  EXPECT_EQ(CALL(device, SelInput, 0), 2);
  EXPECT_EQ(CALL(device, SelInput, KD_QUERY), 1);

  uint16_t previous = 0;
  // The code sits at bit 3 of the port: sync input 8 has code 7 and gives 0x38. The call returns
  // the previous choice, so each pass checks the one before it.
  for (const auto& [sync, code] : {std::pair{1, 0}, {8, 7}, {9, 8}, {0x4002, 3}}) {
    EXPECT_EQ(CALL(device, SelSyncInput, sync), std::exchange(previous, sync));
    EXPECT_EQ(kdsim::Inspect().port30, code << 3);
  }
  EXPECT_EQ(CALL(device, SelSyncInput, KD_QUERY), 0);

  Do(device, "SELVIDEOMODE 6");
  EXPECT_EQ(Writes(device, "SELINPUT 4"), "30:0047 30:0047 8A:88A0 8A:80A0 ");
  ExpectRefused(device, {{"SELINPUT 5", Illegal("YC input #5")}});

  Do(device, "SELVIDEOMODE 3");
  for (int input = 1; input <= 8; ++input) {
    CALL(device, SelInput, input);
    // Two neighbouring inputs share a port value: 5 and 6 both give 0x40 | 6 = 0x46. The video
    // processor tells them apart, with 0xA0 for the odd one and 0x20 for the even one.
    EXPECT_EQ(kdsim::Inspect().port30, 0x40 | ((input - 1) | 8) / 2);
    EXPECT_EQ(kdsim::Inspect().videoProcessor[136], input % 2 ? 0xA0 : 0x20);
  }
  Do(device, "SINGLESNAP 1");
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 1, 8}, AsGrey));

  // Input 8 is left over from the loop and does not exist as an RGB input. The sync input selected
  // next is refused for the same reason, yet it is kept, as the query shows.
  EXPECT_EQ(device.Run("SELVIDEOMODE 10"), Illegal("RGB input #8"));
  ExpectRefused(device, {{"SELSYNCINPUT 2", Illegal("RGB input #8")}});
  EXPECT_EQ(CALL(device, SelSyncInput, KD_QUERY), 2);
}

TEST_F(ZetaFrontEnd, SwitchesFiltersAndDigitalLines) {
  const Device device = OpenZeta();
  // Bit 12 of a port travels in the address.
  const struct {
    const char* line;
    const char* writes;
  } steps[] = {
      {"SETLOWPASSFREQ 0", "32:0018 "},       {"SETLOWPASSFREQ 9.6", "30:0018 "},
      {"SETLOWPASSFREQ 9.59", "32:0018 "},    {"SETLOWPASSFREQ 99", "30:0018 "},
      {"SELCHROMINANCEFILTER 0", "30:0018 "}, {"SELCHROMINANCEFILTER 3", "30:0118 "},
      {"SELCHROMINANCEFILTER 3", ""},         {"WRITEDIGIO 3", "30:0718 "},
      {"WRITEDIGIO 0x10001", "30:0318 "},
  };
  // The rows must run in this order, as each port value contains what earlier rows set. The filter
  // switches at 9.6: 9.59 still gives the low position. WRITEDIGIO 3 adds 0x600 to 0x118, and
  // 0x10001 leaves 0x200 of it.
  for (const auto& [line, writes] : steps) EXPECT_EQ(Writes(device, line), writes) << line;
  // The filter has two positions, so the 99 asked for last is reported as 20, and 1 as 4.8. The
  // long number in the query is 4.8 stored as a float.
  EXPECT_EQ(CALL(device, SetLowPassFreq, 1), 20);
  EXPECT_EQ(CALL(device, SetLowPassFreq, KD_QUERY), 4.800000190734863);
  ExpectRefused(device, {{"SELCHROMINANCEFILTER 1", Illegal("filter #1")}});
  EXPECT_EQ(CALL(device, SelChrominanceFilter, 0), 3);

  for (const auto& [line, bits] : {std::pair{"SELINPUTLUT 0", 0x20},
                                   {"SELINPUT 10", 0x00},
                                   {"SELINPUT 11", 0xA0},
                                   {"INITDIGIO 0x4000", 0x20},
                                   {"INITDIGIO 0", 0xA0},
                                   {"SELINPUTLUT 0x4000", 0xA8},
                                   {"SELINPUTLUT 0", 0xA0}}) {
    Do(device, line);
    EXPECT_EQ(kdsim::Inspect().port50 & 0xFF8, bits) << line;
  }
  // Inputs 10 and 11 have changed port 50 above without becoming the current input.
  EXPECT_EQ(CALL(device, SelInput, KD_QUERY), 1);

  for (const uint32_t level : {1, 0}) {
    kdsim::SetDigitalInput(0, level);
    EXPECT_EQ(CALL(device, ReadDigIO), level);
  }
}

TEST_F(ZetaFrontEnd, ProgramsThePixelClockAndItsSource) {
  const Device device = OpenZeta();
  double previous = 14.75;
  // The synthesiser runs at the pixel clock times the divider. 15.0 * 8 = 120 keeps the divider of
  // 8, while 15.1 * 8 would be 120.8, and 7 is taken instead, for 105.7.
  for (const auto& [megahertz, divider, code] :
       {std::tuple{0.04, 8, 7}, {15.0, 8, 7}, {15.1, 7, 3}, {20.0, 6, 2}, {18.0, 6, 2}}) {
    SCOPED_TRACE(megahertz);
    EXPECT_EQ(CALL(device, SetPixelFreq, megahertz), std::exchange(previous, megahertz));
    EXPECT_EQ(device.TakeError(), kOk);
    EXPECT_EQ(kdsim::Inspect().port60, 0x81 | code << 2);
    // The synthesiser's frequency is not compared for 0.04, where the product would be 0.32.
    if (megahertz > 1) {
      EXPECT_NEAR(SynthesiserMegahertz(2), megahertz * divider, 0.2);
    }
  }
  ExpectRefused(device, {{"SETPIXELFREQ 25", Illegal("pixel freq. 25000 kHz")},
                         {"SETPIXELFREQ 0.0395", Illegal("pixel freq. 39 kHz")},
                         {"SETPIXELFREQ 0", Illegal("pixel freq. 0 kHz")},
                         {"SELINPUTCLK 2", Illegal()}});
  // A negative frequency programs the other synthesiser output, 3, and leaves the pixel clock at
  // 18, as the query after it shows.
  EXPECT_EQ(CALL(device, SetPixelFreq, -40), 0);
  EXPECT_NEAR(SynthesiserMegahertz(3), 40, 0.1);
  EXPECT_EQ(CALL(device, SetPixelFreq, KD_QUERY), 18);

  EXPECT_EQ(Writes(device, "SELINPUTCLK 1"), "60:0009 10:0824 10:0824 60:0049 ");
  EXPECT_EQ(Writes(device, "SELINPUTCLK 0xFFFF"), "60:0049 10:0820 10:0820 60:0049 ");
  EXPECT_EQ(CALL(device, SelInputClk, KD_QUERY), 0xFFFF);
  // Coming back to the board's own clock loads the synthesiser once more, with 18 * 6 = 108.
  const uint32_t loads = Counters().synthesiserLoads;
  EXPECT_THAT(Writes(device, "SELINPUTCLK 0"), EndsWith("60:00C9 10:0820 60:0089 "));
  EXPECT_EQ(Counters().synthesiserLoads, loads + 1);
  EXPECT_NEAR(SynthesiserMegahertz(2), 108, 0.1);
}

TEST_F(ZetaFrontEnd, LevelsReachTheDacForTheCurrentInputOnly) {
  const Device device = OpenZeta();
  // The DAC ends at 510, and drops the lowest bit of a value above 255.
  const struct {
    const char* line;
    std::vector<int> levels;
  } steps[] = {
      {"SETGAIN 0 4095", {204, 204, 204, 0, 127, 127, 127, 163}},
      {"SETGAIN 0x201 2", {204, 272, 204, 0, 127, 127, 127, 163}},
      {"SETGAIN 0x500 32", {24, 272, 24, 0, 127, 127, 127, 163}},
      {"SETGAIN 0x101 33", {510, 272, 24, 0, 127, 127, 127, 163}},
      {"SETGAIN 1 2048", {408, 408, 408, 0, 127, 127, 127, 163}},
      {"SETOFFSET 0 2048", {408, 408, 408, 0, 126, 126, 126, 163}},
      {"SETOFFSET 0x401 0", {408, 408, 408, 0, 126, 126, 253, 163}},
      {"SETOFFSET 0x101 5000", {408, 408, 408, 0, 0, 126, 253, 163}},
      {"SETREFERENCE 0 4 77", {408, 408, 408, 77, 0, 126, 253, 163}},
      {"SETREFERENCE 1 8 300", {408, 408, 408, 77, 0, 126, 253, 300}},
  };
  for (const auto& [line, levels] : steps) {
    Do(device, line);
    EXPECT_EQ(DacLevels(), levels) << line;
  }

  // Values for input 2 are stored without a DAC load, and selecting that input adds none. The old
  // values returned, 32, 2048 and 77, came from the rows that addressed all inputs.
  const uint32_t loads = Counters().dacLoads;
  EXPECT_EQ(CALL(device, SetGain, 2, 3000), 32);
  EXPECT_EQ(CALL(device, SetOffset, 2, 1000), 2048);
  EXPECT_EQ(CALL(device, SetReference, 2, 4, 5), 77);
  Do(device, "SELINPUT 2");
  EXPECT_EQ(CALL(device, SetGain, 2, KD_QUERY), 3000);
  EXPECT_EQ(CALL(device, SetGain, 0, KD_QUERY), 2048);
  EXPECT_EQ(CALL(device, SetOffset, 0x102, KD_QUERY), 1000);
  EXPECT_EQ(CALL(device, SetReference, 2, 4, KD_QUERY), 5);
  // The 300 above was meant for input 1 alone, so input 2 still has 0 here.
  EXPECT_EQ(CALL(device, SetReference, 2, 8, KD_QUERY), 0);
  EXPECT_EQ(Counters().dacLoads, loads);

  ExpectRefused(device, {{"SETGAIN 9 1", Illegal("SetGain(9!,1)")},
                         {"SETOFFSET 0x800 1", Illegal("SetOffset(2048!,1)")},
                         {"SETREFERENCE 9 1 2", Illegal("SetReference(,9!,1,2)")},
                         {"SETREFERENCE 1 0 2", Illegal("SetReference(,1,0!,2)")},
                         {"SETREFERENCE 1 9 2", Illegal("SetReference(,1,9!,2)")}});
}

TEST_F(ZetaFrontEnd, AnalogValuesAreTheProcessorsSixBitControls) {
  const Device device = OpenZeta();
  // Two bits are dropped: 255 becomes 0x3F, and 100 becomes 25, which is 0x19 beside the 0x80 in
  // the same register.
  EXPECT_EQ(Writes(device, "SETANALOGVALUE 1 255"), "8A:783F ");
  EXPECT_EQ(Writes(device, "SETANALOGVALUE 17 7"), "8A:8881 ");
  EXPECT_EQ(Writes(device, "SETANALOGVALUE 20 100"), "8A:8699 ");
  // Numbers 20 and 15 reach the same control, so the value set through one is read through the
  // other.
  EXPECT_EQ(CALL(device, SetAnalogValue, 15, KD_QUERY), 100);
  // The 7 set above comes back as 4, because its two low bits were not kept.
  EXPECT_EQ(CALL(device, SetAnalogValue, 17, 0), 4);
  ExpectRefused(device, {{"SETANALOGVALUE 0 1", {23, "SetAnalogValue(,0!,1)"}},
                         {"SETANALOGVALUE 18 1", {23, "SetAnalogValue(,18!,1)"}},
                         {"SETANALOGVALUE 1 256", Illegal("SetAnalogValue(,1,256!)")},
                         {"SETANALOGVALUE 1 0xFFFF", Illegal("SetAnalogValue(,1,-1!)")}});
}

}  // namespace
}  // namespace kdtest
