// The LX's settings, as writes on the serial bus. After the set-up, port 0x30 holds 0x1C0C (LX-A:
// 0x3C0C), port 0x60 0x3F9D and the LCA's control register 0x820.
#include <algorithm>

#include "tests/driver/lx/lx_test.h"

namespace kdtest::lx {
namespace {

using LxFrontEnd = LxTest;

double SynthesiserMegahertz(int reg) {
  const uint32_t word = kdsim::Inspect().synthesiser[reg];
  return 2 * 14.31818 * ((word >> 10 & 127) + 3) / (((word & 127) + 2) << (word >> 7 & 7));
}

// Bits 2 to 4 of port 0x60. The 0x3F9D left by the set-up holds 7 there. With an external clock
// the same bits carry the clock delay.
int PostDividerCode() { return kdsim::Inspect().port60 >> 2 & 7; }

TEST_F(LxFrontEnd, InputsAndDigitalLines) {
  const Device device = Open(BoardType::Lx);
  // Later expectations are built from this value, so they name only the bits that a command may
  // change.
  const int port50 = kdsim::Inspect().port50;
  // The low two bits of port 0x30 hold the input less one: input 4 turns 0x1C0C into 0x1C0F.
  EXPECT_EQ(WritesOf(device, "SELINPUT 4"), (Writes{{kPort30, 0x1C0F}}));
  // Inputs 10 and 11 switch bit 2 of port 0x50 and leave port 0x30 alone.
  EXPECT_EQ(WritesOf(device, "SELINPUT 10"), (Writes{{kPort50, port50 & ~4}}));
  EXPECT_EQ(WritesOf(device, "SELINPUT 11"), (Writes{{kPort50, port50 | 4}}));
  ExpectRefused(device, {{"SELINPUT 5", Illegal()},
                         {"SELINPUT 12", Illegal()},
                         {"SELSYNCINPUT 3", kOk},
                         {"SETANALOGVALUE 31 1", kOk},
                         {"SETANALOGVALUE 31 7", kOk}});
  // Setters return the former setting. It is still 4, so neither 10 and 11 nor the refused inputs
  // replaced it. The query that follows shows that 0 selects input 1.
  EXPECT_EQ(CALL(device, SelInput, 0), 4);
  EXPECT_EQ(CALL(device, SelInput, KD_QUERY), 1);
  EXPECT_EQ(CALL(device, SelSyncInput, KD_QUERY), 0xFFFF);

  // The two lines are bits 10 and 11: value 2 leaves only bit 11 set, so 0x1C0C becomes 0x180C.
  EXPECT_EQ(WritesOf(device, "WRITEDIGIO 2"), (Writes{{kPort30, 0x180C}}));
  EXPECT_EQ(WritesOf(device, "INITDIGIO 0"), (Writes{{kPort50, (port50 & ~0xF80) | 0x300}}));
  EXPECT_EQ(WritesOf(device, "INITDIGIO 25"), (Writes{{kPort50, (port50 & ~0xF80) | 0x380}}));
  EXPECT_EQ(CALL(device, ReadDigIO), 0U);
  kdsim::SetDigitalInput(0, true);
  EXPECT_EQ(CALL(device, ReadDigIO), 1U);
}

TEST_F(LxFrontEnd, ExternalClockAndItsDelay) {
  const Device device = Open(BoardType::Lx);
  // Nothing is sent yet, but the 3 is remembered: the switch to the external clock below puts it
  // into bits 2 to 4, turning 0x3F5D into 0x3F4D.
  EXPECT_THAT(WritesOf(device, "SETCLOCKDELAY 3"), IsEmpty()) << "the bits are the post divider's";
  EXPECT_EQ(WritesOf(device, "SELINPUTCLK 2"), (Writes{{kPort60, 0x3F1D},
                                                       {kPort30, 0x1C04},
                                                       {kLcaControl, 0x824},
                                                       {kLcaControl, 0x824},
                                                       {kPort60, 0x3F5D},
                                                       {kPort60, 0x3F4D},
                                                       {kPort30, 0x3C04}}));
  EXPECT_EQ(WritesOf(device, "SETCLOCKDELAY 4"), (Writes{{kPort60, 0x3F51}}));
  ExpectRefused(device, {{"SETCLOCKDELAY 5", Illegal("SetClockDelay(,5!)")},
                         {"SETCLOCKDELAY 0x4000", kOk},
                         {"SELINPUTCLK 5", Illegal()},
                         {"SELINPUTCLK -5", Illegal()},
                         {"SELINPUTCLK 0x4000", kOk}});

  // Returns 2, so the refused values and the 0x4000 call left the clock selection as it was.
  EXPECT_EQ(CALL(device, SelInputClk, -4), 2);
  EXPECT_EQ(kdsim::Inspect().port30, 0x3C0C);
  EXPECT_EQ(kdsim::Inspect().lca[0][0], 0x820);
  // The former -4 comes back as an unsigned 16-bit number. Port 0x60 then returns to its set-up
  // value, while the delay of 4 is still remembered for the next external clock.
  EXPECT_EQ(CALL(device, SelInputClk, 0), 0xFFFC);
  EXPECT_EQ(kdsim::Inspect().port60, 0x3F9D);
  EXPECT_EQ(CALL(device, SetClockDelay, 0), 4);
}

TEST_F(LxFrontEnd, CouplingAndFilters) {
  const Device device = Open(BoardType::Lx);
  // The expectations build on each other: the filter sets bit 9 of port 0x30, then the first
  // coupling sets bit 8 and the second bit 14. Changing the order changes every word after it.
  EXPECT_EQ(WritesOf(device, "SELCHROMINANCEFILTER 2"), (Writes{{kPort30, 0x1E0C}}));
  EXPECT_EQ(WritesOf(device, "SETSIGNALCOUPLING 1 1"), (Writes{{kPort30, 0x1F0C}}));
  EXPECT_THAT(WritesOf(device, "SELCHROMINANCEFILTER 3"), IsEmpty());
  EXPECT_EQ(CALL(device, SetSignalCoupling, 2, 1), 2);
  EXPECT_EQ(kdsim::Inspect().port30, 0x5F0C);
  EXPECT_EQ(WritesOf(device, "SETSIGNALCOUPLING 2 2"), (Writes{{kPort30, 0x1F0C}}));
  ExpectRefused(device, {{"SELCHROMINANCEFILTER 4", Illegal("filter #4")},
                         {"SETSIGNALCOUPLING 0 1", Illegal("SetSignalCoupling(,0,1)")},
                         {"SETSIGNALCOUPLING 2 0x4000", Illegal("SetSignalCoupling(,2,16384)")}});
  // Two calls run before the error is taken, and the one reported belongs to the first.
  EXPECT_EQ(CALL(device, SetSignalCoupling, 1, 3), 1);
  EXPECT_EQ(CALL(device, SetSignalCoupling, 3, 1), 0);
  EXPECT_EQ(device.TakeError(), Illegal("SetSignalCoupling(,1,3)"));

  // Custom modes without a timing format: the signal alone.
  EXPECT_EQ(WritesOf(device, "SELVIDEOMODE 0x8003"),
            (Writes{{kLcaControl, 0x820}, {kPort30, 0x1C0C}, {kPort30, 0x1E0C}}));
  EXPECT_EQ(WritesOf(device, "SELVIDEOMODE 0x8204"),
            (Writes{{kLcaControl, 0x820}, {kPort30, 0x1C0C}}));
  EXPECT_THAT(WritesOf(device, "SELVIDEOMODE 0x8005"), IsEmpty());

  // The limits lie midway between neighbouring filters: 4.5 between 3 and 6, 8 between 6 and 10,
  // 25 between 10 and 40. A value on the limit takes the higher filter, and 0 selects 6.
  const struct {
    double asked;
    int step;
    double chosen;
  } steps[] = {{4.49, 0, 3}, {4.5, 1, 6},   {8, 2, 10}, {7.99, 1, 6},
               {25, 3, 40},  {24.9, 2, 10}, {0, 1, 6}};
  // The filter in force after the set-up, which is step 1 in bits 12 and 13 of 0x1C0C. Each call
  // has to return the choice of the one before it.
  double previous = 6;
  for (const auto& [asked, step, chosen] : steps) {
    EXPECT_EQ(CALL(device, SetLowPassFreq, asked), std::exchange(previous, chosen)) << asked;
    EXPECT_EQ(kdsim::Inspect().port30, step << 12 | 0xC0C) << asked;
  }
}

TEST_F(LxFrontEnd, LevelsGoToOneChannelWithoutStoppingTheCapture) {
  const Device device = Open(BoardType::Lx);
  ASSERT_EQ(device.HandBack(), kOk);
  ASSERT_EQ(device.Run("CONTINOUSSNAP"), kOk);
  const int port50 = kdsim::Inspect().port50;
  // Bit 3 of port 0x50 frames the transfer: raised, then twelve data bits with the highest first,
  // then dropped. Here the whole word is 383 / 2 = 191. An exact match also shows that no write
  // stops the running capture.
  Writes strobedWord{{kPort50, port50 | 8}};
  for (int bit = 11; bit >= 0; --bit) strobedWord.push_back({kDac, (383 / 2) >> bit & 1});
  strobedWord.push_back({kPort50, port50});
  EXPECT_EQ(WritesOf(device, "SETGAIN 1 4096"), strobedWord);

  // Levels use whole-number division: a gain of 32 in the first line gives 784384 / 33792 = 23,
  // and the offset of 1000 gives 402350 / 2048 = 196. An offset of 5000 ends at 0 instead of going
  // negative.
  const struct {
    const char* line;
    int channel;
    int level;
  } loads[] = {{"SETGAIN 0 32", 0, 2048 * 383 / (33 * 1024)},
               {"SETGAIN 1 33", 0, 510},
               {"SETOFFSET 0 1000", 2, 3095 * 130 / 2048},
               {"SETOFFSET 1 5000", 2, 0},
               {"SETREFERENCE 0 8 77", 7, 77}};
  for (const auto& [line, channel, level] : loads) {
    // Taken afresh before each line, with one element changed, so that a disturbed neighbour
    // channel shows up too.
    std::vector<int> expected = DacLevels();
    expected[channel] = level;
    EXPECT_EQ(WritesOf(device, line).size(), strobedWord.size()) << line;
    EXPECT_EQ(DacLevels(), expected) << line;
  }

  ExpectRefused(device, {{"SETGAIN 2 5", kOk},
                         {"SETOFFSET 3 6", kOk},
                         {"SETREFERENCE 2 8 7", kOk},
                         {"SETREFERENCE 5 1 0", Illegal("SetReference(,5!,1,0)")},
                         {"SETREFERENCE 1 9 0", Illegal("SetReference(,1,9!,0)")}});
  for (const char* line : {"SETGAIN 5 1", "SETOFFSET 5 1", "SETGAIN 0x101 1"}) {
    EXPECT_EQ(device.Run(line).code, 20) << line;
  }
  // A setting for 0 reaches the others as well: 4 still holds the 32 of SETGAIN 0 32, while the
  // later 33 for 1 is what a query of 0 returns. Values for 2 and 3 are kept although they belong
  // to inputs not selected.
  EXPECT_EQ(CALL(device, SetGain, 0, KD_QUERY), 33);
  EXPECT_EQ(CALL(device, SetGain, 2, KD_QUERY), 5);
  EXPECT_EQ(CALL(device, SetGain, 4, KD_QUERY), 32);
  EXPECT_EQ(CALL(device, SetOffset, 3, KD_QUERY), 6);
  EXPECT_EQ(CALL(device, SetReference, 2, 8, KD_QUERY), 7);
  EXPECT_EQ(CALL(device, SetReference, 4, 8, KD_QUERY), 77);
  // Changing the input writes port 0x30 alone, so the gain kept for input 2 sends no word to the
  // DAC.
  EXPECT_EQ(WritesOf(device, "SELINPUT 2"), (Writes{{kPort30, 0x1C0D}}));
}

TEST_F(LxFrontEnd, OnlyBytePixelsAllowMoreThan20Megahertz) {
  const Device device = Open(BoardType::Lx);
  const int port50 = kdsim::Inspect().port50;
  EXPECT_EQ(CALL(device, SetPixelFreq, 40), 14.75);
  EXPECT_EQ(PostDividerCode(), 4);
  // Returns the 40 set before. At 28 MHz the post divider's code is 0 and the synthesiser runs
  // four times as fast, at 112 MHz.
  EXPECT_EQ(CALL(device, SetPixelFreq, 28), 40);
  EXPECT_EQ(PostDividerCode(), 0);
  EXPECT_NEAR(SynthesiserMegahertz(2), 4 * 28, 0.1);
  ExpectRefused(device, {{"SETPIXELFREQ 40.5", Illegal("pixel freq. 40500 kHz")},
                         {"SELCOLORMODE 9", kOk},
                         {"SELCOLORMODE 3", {20 | KD_ERROR_FLAG_STATE, "SelColorMode(3!)"}}});

  // Bit 6 of port 0x50 is on for byte pixels and goes off for words, which brings the limit down
  // from 40 to 20 MHz.
  EXPECT_EQ(WritesOf(device, "SELCOLORMODE 7"), (Writes{{kPort50, port50 & ~0x40}}));
  ExpectRefused(device,
                {{"SETPIXELFREQ 20.5", Illegal("pixel freq. 20500 kHz")}, {"SELCOLORMODE 8", kOk}});
  // Still 28: neither the change of mode nor the refused 20.5 replaced the frequency.
  EXPECT_EQ(CALL(device, SetPixelFreq, 20), 28);
  EXPECT_EQ(WritesOf(device, "SELCOLORMODE 0x2006"), (Writes{{kPort50, port50 | 0x40}}));
}

TEST_F(LxFrontEnd, DisableChecksLiftsTheClockLimit) {
  // The check is switched off while the device opens, before the parameter's maximum is read
  // below.
  const Device device = Open(BoardType::Lx, {kLogToFile, "DisableChecks 1"});
  EXPECT_THAT(Log(), HasSubstr("* No check for PixelClock !\n"));
  // In kHz, so the 80.0 MHz requested next lies exactly on the limit.
  EXPECT_EQ(Param(device, "PixelClock", "Max"), 80000);
  EXPECT_EQ(device.Run("SETPIXELFREQ 80.0"), kOk);
  EXPECT_EQ(PostDividerCode(), 4);
}

TEST_F(LxFrontEnd, LxAHasSwitchesInPlaceOfFilters) {
  const Device device = Open(BoardType::LxA);
  // Value 32 is bit 9 and value 31 is bit 8 of port 0x30. Value 33 sets both as one two-bit
  // number, so 2 clears bit 8 and keeps bit 9, and 4 is out of range.
  EXPECT_EQ(WritesOf(device, "SETANALOGVALUE 32 1"), (Writes{{kPort30, 0x3E0C}}));
  EXPECT_EQ(WritesOf(device, "SETANALOGVALUE 31 1"), (Writes{{kPort30, 0x3F0C}}));
  EXPECT_EQ(CALL(device, SelChrominanceFilter, KD_QUERY), 0);
  EXPECT_EQ(WritesOf(device, "SETANALOGVALUE 33 2"), (Writes{{kPort30, 0x3E0C}}));
  EXPECT_EQ(WritesOf(device, "WRITEDIGIO 1"), (Writes{{kPort30, 0x330C}}));
  ExpectRefused(device, {{"SETANALOGVALUE 31 2", Illegal("SetAnalogValue(31,2!)")},
                         {"SETANALOGVALUE 32 -1", Illegal("SetAnalogValue(32,-1!)")},
                         {"SETANALOGVALUE 33 4", Illegal("SetAnalogValue(33,4!)")},
                         {"SETANALOGVALUE 34 4", kOk},
                         {"SETLOWPASSFREQ 3.0", kOk},
                         {"SETPIXELFREQ 20.5", Illegal("pixel freq. 20500 kHz")},
                         {"SELCOLORMODE 7", kOk},
                         {"SELCOLORMODE 0", {20 | KD_ERROR_FLAG_STATE, "SelColorMode(0!)"}}});
  // The mode is stored even though the line reported an error with the state flag.
  EXPECT_EQ(device->block->colourMode, 0);
  EXPECT_EQ(CALL(device, SetLowPassFreq, KD_QUERY), 0);
}

TEST_F(LxFrontEnd, LxASendsItsAnalogWordSlowly) {
  const Device device = Open(BoardType::LxA);
  // Average simulated time for each write of a line. The count is at least 1, so a line that
  // writes nothing does not divide by zero.
  const auto timePerWrite = [&](const char* line) {
    const kdsim::Nanoseconds start = kdsim::Now();
    const size_t writes = std::max<size_t>(WritesOf(device, line).size(), 1);
    return (kdsim::Now() - start) / writes;
  };
  // The normal pace, measured first so that the slow transfers can be compared with it, and again
  // at the end to show that the slowness does not stay.
  const kdsim::Nanoseconds fast = timePerWrite("SELINPUT 1");

  Writes expected;
  // The high byte of 0x31E asks for three bits, and 4 is 1 0 0. Each bit is a pair of steps, 4-6
  // for a one and 0-2 for a zero: the highest of the three lines holds the bit while the middle
  // one rises. The first and last 6 enclose the pairs.
  for (const int lines : {6, 4, 6, 0, 2, 0, 2, 6})
    expected.push_back({kPort30, 0x200C | lines << 10});
  EXPECT_EQ(WritesOf(device, "SETANALOGVALUE 0x31E 4"), expected);
  EXPECT_EQ(kdsim::Transfers().back().bytes[0], 0x0F);

  // Without a high byte the word has 8 bits, as checked below. 0x1F in the high byte gives 31.
  EXPECT_GT(timePerWrite("SETANALOGVALUE 30 5"), 2 * fast);
  EXPECT_EQ(kdsim::Inspect().analogWord.value, 5U);
  EXPECT_EQ(kdsim::Inspect().analogWord.bits, 8);
  EXPECT_EQ(device.Run("SETANALOGVALUE 0x1F1E 0x7FFE"), kOk);
  EXPECT_EQ(kdsim::Inspect().analogWord.value, 0x7FFEU);
  EXPECT_EQ(kdsim::Inspect().analogWord.bits, 31);

  // A value has to fit the width requested: 16 needs five bits where 0x41E allows four, and 256
  // needs nine where 30 allows eight. 0x201E asks for 32 bits, one more than the longest word
  // accepted above.
  ExpectRefused(device, {{"SETANALOGVALUE 0x41E 16", Illegal("SetAnalogValue(1054,16!)")},
                         {"SETANALOGVALUE 30 256", Illegal("SetAnalogValue(30,256!)")},
                         {"SETANALOGVALUE 0x101E -1", Illegal("SetAnalogValue(4126,-1!)")},
                         {"SETANALOGVALUE 0x201E 1", Illegal("SetAnalogValue(8222,1!)")}});
  EXPECT_EQ(timePerWrite("SELINPUT 1"), fast);
}

TEST_F(LxFrontEnd, TablesAreLoadedWholeAndReadFromTheCopy) {
  const Device device = Open(BoardType::Lx);
  const int port50 = kdsim::Inspect().port50;
  const uint16_t values[] = {0x1234, 0x56};
  // The trace restarts with each write, so TracedWrites shows what this call sent.
  const auto write = [&](uint16_t selector, uint16_t index) {
    kdsim::StartTrace();
    return CALL(device, WriteLUTEntries, selector, index, 2, values);
  };
  // The buffer starts as 0xEEEE, which makes entries that a refused read left alone recognisable.
  const auto read = [&](uint16_t selector, uint16_t index) {
    std::vector<uint16_t> found(2, 0xEEEE);
    CALL(device, ReadLUTEntries, selector, index, 2, found.data());
    return found;
  };

  // Bit 4 of port 0x50 stays on for the whole load, and bit 5 drops once before the data. Bits 4
  // to 7 of port 0x30 then select table 15.
  Writes load{{kPort50, port50 | 0x10},
              {kPort50, (port50 | 0x10) & ~0x20},
              {kPort50, port50 | 0x10},
              {kPort30, 0x1CFC}};
  // All 256 entries are sent although only the last two are new: 254 zeros from the copy, then the
  // values. The chip gets the low byte, 0x34 of 0x1234, while the copy keeps the whole number.
  load.insert(load.end(), 254, {kTableChip1, 0});
  load.insert(load.end(), {{kTableChip1, 0x34}, {kTableChip1, 0x56}, {kPort50, port50}});
  // The selector's low byte is the table, 15, and its high byte the channel, here the second.
  write(0x020F, 254);
  EXPECT_EQ(TracedWrites(), load);

  write(0x0405, 0);
  EXPECT_EQ(TracedWrites(), (Writes{{kPort50, port50}})) << "there is no third channel";
  EXPECT_EQ(write(16, 0), 0xFF00);
  EXPECT_EQ(write(0x0110, 0), 0x0100);
  EXPECT_THAT(read(0x020F, 254), ElementsAre(0x1234, 0x56));
  EXPECT_THAT(read(0x030F, 254), ElementsAre(0, 0));
  EXPECT_THAT(read(0, 254), ElementsAre(254, 255));
  // The trace last restarted at the write to 0x0110, so neither that write nor the reads after it
  // used the bus.
  EXPECT_THAT(kdsim::Transfers(), IsEmpty());
  EXPECT_EQ(device.TakeError(), kOk);

  // Two entries from 255 run one past the end. From 0xFFFF, a 16-bit sum would wrap round to 1 and
  // seem to fit.
  for (const uint16_t index : {255, 0xFFFF}) {
    write(0, index);
    EXPECT_EQ(device.TakeError().code, 20);
    EXPECT_THAT(TracedWrites(), IsEmpty());
    EXPECT_THAT(read(0, index), ElementsAre(0xEEEE, 0xEEEE));
    EXPECT_EQ(device.TakeError().code, 20);
  }
  // The refused writes did not change the copy.
  EXPECT_THAT(read(0, 254), ElementsAre(254, 255));
  // Reading the third channel is an error, although the write to it above reported none.
  EXPECT_THAT(read(0x0400, 0), ElementsAre(0xEEEE, 0xEEEE));
  EXPECT_EQ(device.TakeError().code, 20);
  read(0x011A, 0);
  EXPECT_EQ(device.TakeError(), Illegal("LUT $11a"));

  EXPECT_EQ(WritesOf(device, "SELINPUTLUT 0x4003"), (Writes{{kPort30, 0x1C3C}}));
  ExpectRefused(device, {{"SELINPUTLUT 0x110", Illegal("input lut #16")}});

  // Takes the table's buffer away but keeps its size, so the missing memory is the only thing
  // wrong.
  const LutDescriptor intact = std::exchange(device->block->luts[1], {256, 256, nullptr});
  EXPECT_EQ(write(1, 0), 0xFF00);
  EXPECT_EQ(device.TakeError(), (Error{8, ""}));
  read(1, 0);
  EXPECT_EQ(device.TakeError(), (Error{8, "LUT $1"}));
  // The missing buffer is named before a channel or range that does not fit.
  for (const uint16_t selector : {0x0401, 0x0101}) {
    EXPECT_THAT(read(selector, 0xFFFF), ElementsAre(0xEEEE, 0xEEEE));
    EXPECT_EQ(device.TakeError().code, 8) << selector;
  }
  // The descriptor goes back before the device closes. The checks in between are all EXPECT,
  // because a failing ASSERT would return without restoring it.
  device->block->luts[1] = intact;
}

}  // namespace
}  // namespace kdtest::lx
