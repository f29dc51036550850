// The digitizer set-up: what an open leaves on the board, and what it does when parts are missing.
#include <cmath>
#include <set>

#include "tests/driver/zeta/zeta_test.h"

namespace kdtest {
namespace {

using namespace ::testing;
using ZetaSetup = ZetaTest;

TEST_F(ZetaSetup, LeavesTheBoardInItsDefaultState) {
  const Device device = Open(BoardType::Zeta, {kLogToFile});
  // The state is read before the queries below, so it shows what the open alone left on the board.
  const kdsim::BoardState state = kdsim::Inspect();
  EXPECT_THAT(state.lcaConfigured, Each(true));
  EXPECT_EQ(state.lca[0][0], 0x820);
  EXPECT_EQ(state.lca[1][0], 0);
  EXPECT_EQ(state.port30, 0x18);
  // The mask keeps bits 3 to 11. Of these, bits 3 and 5 have to be set and the others clear; the
  // lowest three bits go unchecked.
  EXPECT_EQ(state.port50 & 0xFF8, 0x28);  // the default colour mode's tables are on
  EXPECT_EQ(state.port60, 0x9D);
  EXPECT_THAT(DacLevels(), ElementsAre(408, 408, 408, 0, 127, 127, 127, 163));
  // This is eight times the 14.75 MHz pixel clock that the query below returns.
  EXPECT_NEAR(SynthesiserMegahertz(2), 118, 0.1);
  EXPECT_NEAR(SynthesiserMegahertz(3), 38, 0.1);
  // Registers 119 to 136, 18 in all, as the second pointer is one past the end. The parentheses
  // matter: braces would deduce a vector of two pointers instead of copying the range.
  EXPECT_THAT(
      std::vector(&state.videoProcessor[119], &state.videoProcessor[137]),
      ElementsAre(3, 32, 224, 0, 0, 0, 192, 192, 127, 160, 76, 41, 224, 225, 226, 160, 7, 160));
  EXPECT_TRUE(state.BusMastering());

  EXPECT_EQ(CALL(device, SelInput, KD_QUERY), 1);
  EXPECT_EQ(CALL(device, SelSyncInput, KD_QUERY), 0);
  EXPECT_EQ(CALL(device, SelVideoMode, KD_QUERY), 0);
  EXPECT_EQ(CALL(device, SelColorMode, KD_QUERY), 8);
  EXPECT_EQ(CALL(device, SelChrominanceFilter, KD_QUERY), 0x3FFF);
  EXPECT_EQ(CALL(device, SetGain, 8, KD_QUERY), 1);
  EXPECT_EQ(CALL(device, SetOffset, 8, KD_QUERY), 2047);
  EXPECT_EQ(CALL(device, SetPixelFreq, KD_QUERY), 14.75);
  EXPECT_EQ(CALL(device, SetLowPassFreq, KD_QUERY), 0);

  const std::string log = Log();
  // Each search starts where the previous text was found, so the texts have to appear in this
  // order, with anything between them, such as a directory before ZETA1.BIN. The ASSERT ends the
  // loop at the first miss, since a search that starts at npos cannot find anything.
  size_t at = 0;
  for (const char* text :
       {"Board = PCIzeta\n", "\n****** Digitizer Setup ******\nLoad LCA[0] : ", "ZETA1.BIN\n",
        "Load LCA[1] : ", "ZETA2.BIN\n", "  load lca OK\n", "\nDigitizer is initialized.\n\n"}) {
    at = log.find(text, at);
    ASSERT_NE(at, std::string::npos) << text << " in " << log;
  }

  EXPECT_EQ(Param(device, "Input", "Max"), 8);
  EXPECT_EQ(Param(device, "Video", "Mode"), 0x6007BE);
  EXPECT_EQ(Param(device, "PixelClock", "Max"), 20000);
  EXPECT_EQ(Param(device, "LowPass", "Values", 1), 20000);
}

TEST_F(ZetaSetup, OffersItsCommandsAndParameters) {
  const Device device = Open(BoardType::Zeta);
  std::set<int> filled{0,  1,  3,  5,  7,   8,   9,   10,  14,  16,  17,  18,  48,
                       49, 50, 52, 53, 54,  55,  56,  57,  58,  59,  60,  67,  68,
                       70, 71, 76, 77, 79,  80,  81,  82,  83,  85,  86,  87,  88,
                       89, 91, 98, 99, 100, 108, 109, 112, 113, 116, 120, 130, 187};
  for (int slot = 19; slot <= 46; ++slot) {
    if (slot != 26) filled.insert(slot);
  }
  // Comparing two truth values catches both kinds of deviation: a listed slot that still holds the
  // default, and an unlisted one that has been filled.
  for (int slot = 0; slot < KD_SLOT_COUNT; ++slot) {
    EXPECT_EQ(device->slots[slot] != device->defaultSlot, filled.contains(slot)) << slot;
  }

  const struct {
    const char* name;
    std::vector<int32_t> values;  // of Default, Min, Max, Unit and StepWidth, as far as it has them
  } ranges[] = {{"Input", {1, 1, 8}},
                {"InputLut", {0, 0, 15}},
                {"PixelClock", {14750, 50, 20000, 0, 50}},
                {"Offset", {2048, 0, 4095, 2048, 8}},
                {"Gain", {2048, 1536, 4095, 2048, 4}},
                {"SyncInput", {1, 0, 9}},
                {"Hue", {32, 0, 63}},
                {"Saturation", {25, 0, 63}}};
  for (const auto& [name, values] : ranges) {
    std::vector<int32_t> found;
    // A sub name that the parameter lacks reads as INT32_MIN and is left out, so Input yields {1,
    // 1, 8} and PixelClock all five values. The order of the names here is the order of the values
    // in the table.
    for (const char* subName : {"Default", "Min", "Max", "Unit", "StepWidth"}) {
      if (const int32_t value = Param(device, name, subName); value != INT32_MIN) {
        found.push_back(value);
      }
    }
    EXPECT_EQ(found, values) << name;
  }
  EXPECT_EQ(Param(device, "InputLut", "Channels"), 1);
  EXPECT_EQ(Param(device, "Banks", "Max"), 49);
  EXPECT_EQ(Param(device, "LowPass", "Count"), 2);
  EXPECT_EQ(Param(device, "LowPass", "Values", 0), 4800);
  EXPECT_EQ(Param(device, "Video", "Signal"), 0x3E);
  EXPECT_EQ(Param(device, "Video", "Format"), 0xE);
  EXPECT_EQ(Param(device, "Video", "Norm"), 0xA);
  EXPECT_EQ(Param(device, "Analog", "Values"), 0x3FEC6);
}

TEST_F(ZetaSetup, DoesWithoutTheVideoProcessor) {
  const Device device = Open(BoardType::ZetaNoMsvp, {kLogToFile});
  EXPECT_THAT(Log(), HasSubstr("MSVP not found\n"));
  EXPECT_EQ(Param(device, "Input", "Max"), 2);
  // 38 is 0x26, a subset of the 0x3E bits that the complete board reports; the 1414 below is
  // 0x586, likewise a subset of 0x6007BE.
  EXPECT_EQ(Param(device, "Video", "Signal"), 38);
  EXPECT_EQ(Param(device, "Video", "Mode"), 1414);
  for (const char* name : {"Hue", "Saturation"}) {
    // The entry's address comes back in an int32_t, which holds a whole pointer only in a 32-bit
    // build. The ASSERT has to precede the cast, as zero would be dereferenced as a null pointer.
    const int32_t entry = CALL(device, GetBoardParam, name, "MinMax", KD_PARAM_ENTRY, nullptr);
    ASSERT_NE(entry, 0);
    EXPECT_EQ(reinterpret_cast<const BoardParam*>(entry)->data.value, -1);
  }

  // Writes to port 8A carry the video processor's register in the high byte and the value in the
  // low one. Selecting a mode must not produce any of them on this board.
  EXPECT_THAT(Writes(device, "SELVIDEOMODE 6"), Not(HasSubstr("8A:")));
  EXPECT_EQ(CALL(device, GetDeviceInfo, 2, 2, 0), -1);
  EXPECT_EQ(device.TakeError(), kOk);
  ExpectRefused(device, {{"SETANALOGVALUE 1 2", {23, "SetAnalogValue(,1,2) * no MSVP"}},
                         {"CHIPWRITEDATA 7 120 65535 0 1 5", Illegal()}});
}

TEST_F(ZetaSetup, AMissingFpgaFileEndsItButKeepsTheHandleUsable) {
  const Device device = Start(BoardType::Zeta).Open({kLogToFile, "LCAFILENAME 0 NONE.BIN"});
  EXPECT_EQ(device.OpenResult(), 5);
  EXPECT_EQ(device.TakeError(), (Error{5, "NONE.BIN"}));
  EXPECT_THAT(
      Log(),
      AllOf(HasSubstr("NONE.BIN' not found, try pure name\nLoad LCA[0] : NONE.BIN\n"),
            HasSubstr("  lca_load result: (5)  buffer empty\nLoad LCA[1] : "),
            HasSubstr("\nDigitizer is not initialized.\n\n"), Not(HasSubstr("load lca OK"))));
  // The failure of LCA 0 does not stop the loading: LCA 1 is still configured. Bus mastering stays
  // off, and a snap on the handle answers with an error code.
  EXPECT_THAT(kdsim::Inspect().lcaConfigured, ElementsAre(false, true));
  EXPECT_FALSE(kdsim::Inspect().BusMastering());
  EXPECT_EQ(CALL(device, SingleSnap, 2), 100);
}

TEST_F(ZetaSetup, AnFpgaThatStaysUnconfiguredGivesError112) {
  const Driver& driver = Start(BoardType::Zeta);
  // The file has to be renamed and the fault set before the open, because that is when the LCAs
  // are loaded. The file is found under its new name at once, so the log must not show the second
  // try with the pure name.
  std::filesystem::rename("ZETA2.BIN", ".TABLES");
  kdsim::SetFaults({.fpgaNeverDone = true});
  const Device device = driver.Open({kLogToFile, "LCAFILENAME 1 .TABLES", "LCAFILENAME 2 NONE"});
  EXPECT_EQ(device.TakeError(), (Error{112, "no done signal"}));
  EXPECT_THAT(Log(), AllOf(HasSubstr("Load LCA[1] : .TABLES\n"), Not(HasSubstr("pure name"))));
}

TEST_F(ZetaSetup, CalibrationAndColourTablesBelongToTheBoard) {
  const Device old =
      Open({.boards = {{.revision = "2.0"}, {.revision = "2.02"}}, .freeRunning = false});
  // Selects the second board for the open that follows, while the first device stays open. From
  // here on, two handles with different revisions are in use side by side.
  EXPORT(TheDriver(), kdSelBoard)(nullptr, 1);
  const Device recent = TheDriver().Open();
  ASSERT_EQ(recent.TakeError(), kOk);

  for (const Device* device : {&old, &recent}) {
    // Both boards get the same commands, one board after the other. If calibration or tables were
    // kept once for both, the levels below would come out alike, or one board's table would not be
    // filled.
    for (const char* line : {"SETGAIN 0 2048", "SELCOLORMODE 0", "SELCOLORMODE 8"}) {
      Do(*device, line);
    }
  }
  // The DAC drops the lowest bit of a value above 255.
  EXPECT_THAT(DacLevels(0), ElementsAre(382, 382, 382, 0, 103, 103, 103, 163));
  EXPECT_THAT(DacLevels(1), ElementsAre(408, 408, 408, 0, 127, 127, 127, 163));
  for (const int board : {0, 1}) EXPECT_EQ(kdsim::LookUpTable(board, 2)[200], 200);
}

TEST_F(ZetaSetup, DisableChecksLiftsThePixelClockLimitsButNotToNonsense) {
  const Device device = Open(BoardType::Zeta, {kLogToFile, "DisableChecks 1"});
  EXPECT_THAT(Log(), HasSubstr("* No check for PixelClock !\n"));
  EXPECT_EQ(Param(device, "PixelClock", "Max"), 40000);

  // The synthesiser has to run at the pixel clock times the divider: 22 * 5 = 110, 25 * 4 = 100
  // and 39 * 3 = 117 MHz. The code for the divider sits in bits 2 to 4 of port 60.
  for (const auto& [megahertz, divider, code] : {std::tuple{22, 5, 1}, {25, 4, 0}, {39, 3, 4}}) {
    Do(device, "SETPIXELFREQ " + std::to_string(megahertz));
    EXPECT_NEAR(SynthesiserMegahertz(2), megahertz * divider, 0.2);
    EXPECT_EQ(kdsim::Inspect().port60 >> 2 & 7, code);
  }
  // 41 lies above even the raised maximum of 40000 and is still taken, with the same code as 39.
  Do(device, "SETPIXELFREQ 41");
  EXPECT_EQ(kdsim::Inspect().port60 >> 2 & 7, 4);

  const uint32_t transfers = Counters().transfers;
  // Zero, the infinities and NaN are refused even without the checks. The call returns the 41
  // still in force, and the unchanged transfer count shows that nothing reached the board.
  for (const double megahertz : {0.0, HUGE_VAL, -HUGE_VAL, std::nan("")}) {
    EXPECT_EQ(CALL(device, SetPixelFreq, megahertz), 41);
    EXPECT_EQ(device.TakeError().code, 20) << megahertz;
  }
  EXPECT_EQ(Counters().transfers, transfers);
}

TEST_F(ZetaSetup, ServiceCommandsWaitForTheBoardAndCheckTheirArguments) {
  const Device device =
      Open(BoardType::Zeta, {"CHIPWRITEDATA 9 0 65535 0 1 0", "WRITEDIGIO 3", "READDIGIO"});
  // Two values go to consecutive registers, which lie two apart on the bus: 17 is 0x11 at 1C, 34
  // is 0x22 at 1E.
  EXPECT_EQ(Writes(device, "CHIPWRITEDATA 5 6 65535 0 2 17 34"), "1C:0011 1E:0022 ");
  // The 2 is shifted to bit 9, giving 0x400, inside the mask 0x600. The bits outside the mask keep
  // the 0x18 that the open left in port 30, hence 0x418.
  EXPECT_EQ(Writes(device, "CHIPWRITEDATA 1 0 0x600 0x109 1 2"), "30:0418 ");
  // Ten values fill registers 120 to 129, which is 0x78 to 0x81. Ten is also the limit: the same
  // command with eleven is illegal below, while a count of zero is no error.
  EXPECT_THAT(Writes(device, "CHIPWRITEDATA 7 120 65535 0 10 1 2 3 4 5 6 7 8 9 10"),
              AllOf(StartsWith("8A:7801 8A:7902 "), EndsWith("8A:810A ")));
  ExpectRefused(device, {{"CHIPWRITEDATA 9 0 65535 0 1 0", Illegal()},
                         {"CHIPWRITEDATA 7 120 65535 0 11 1 2 3 4 5 6 7 8 9 10 11", Illegal()},
                         {"CHIPWRITEDATA 5 6 65535 0 0", kOk}});

  // The yes between the two refusals shows that the flag can be switched back on and off again,
  // and the N that one capital letter is enough.
  for (const auto& [answer, off] : {std::pair{"no", 1}, {"yes", 0}, {"N", 1}}) {
    CALL(device, MemTest, answer);
    EXPECT_EQ(device->memoryTestOff, off) << answer;
  }
}

}  // namespace
}  // namespace kdtest
