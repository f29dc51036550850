// Opening the three LX variants: identification, set-up, parameters and device information.
#include <algorithm>
#include <set>

#include "tests/driver/lx/lx_test.h"

namespace kdtest::lx {
namespace {

using LxSetup = LxTest;

::testing::AssertionResult HasInOrder(const std::string& log,
                                      std::initializer_list<const char*> parts) {
  // Each search starts behind the previous match, so the parts cannot overlap and have to come in
  // the given order, while other text may stand between them. That lets a test leave out what
  // varies, such as the path before a file name.
  size_t position = 0;
  for (const std::string_view part : parts) {
    position = log.find(part, position);
    if (position == std::string::npos) {
      return ::testing::AssertionFailure() << "missing or too early: " << part << "\nin " << log;
    }
    position += part.size();
  }
  return ::testing::AssertionSuccess();
}

// A parameter that the driver refuses makes value() throw, which ends the test as a failure
// instead of comparing a made-up number.
std::vector<int32_t> VideoParams(const Device& device) {
  return {Param(device, "Video", "Signal").value(), Param(device, "Video", "Format").value(),
          Param(device, "Video", "Mode").value()};
}

// Bits 0 and 1 are the LCA's configuration pins.
int Port50WithoutPins() { return kdsim::Inspect().port50 & ~3; }

// The expected numbers are the reference for the tests below: the variable scan board has to
// return to this port 30 and port 60, and the LX-A is told apart by its deviations from them.
TEST_F(LxSetup, PlainBoardComesUpWithItsDefaults) {
  const Device device = Open(BoardType::Lx, {kLogToFile});
  EXPECT_TRUE(HasInOrder(Log(), {"Device Type: 0x70\nDevice Name: TessrLX\n", "Board = PCIlx\n",
                                 "BoardType    : TessrLX\n",
                                 "\n****** Digitizer Setup ******\nLoad LCA[0] : ", "LXVS.BIN\n",
                                 "  load lca OK\n\nDigitizer is initialized.\n\n"}));
  EXPECT_THAT(Log(), Not(HasSubstr("VS-Status")));

  const kdsim::BoardState board = kdsim::Inspect();
  EXPECT_EQ(board.port30, 0x1C0C);
  EXPECT_EQ(Port50WithoutPins(), 0x33E4);
  EXPECT_EQ(board.port60, 0x3F9D);
  EXPECT_EQ(board.lca[0][0], 0x820);
  EXPECT_EQ(board.synthesiser[3], 32U | 1 << 7 | 92 << 10 | 8 << 17) << "40 MHz";
  EXPECT_THAT(DacLevels(), ElementsAre(382, 0, 130, 163, 163, 306, 0, 0));
  EXPECT_EQ(board.counters.tableWrites, 512U);

  EXPECT_EQ(device->block->colourMode, 0);
  for (const LutDescriptor& lut : device->block->luts) {
    EXPECT_TRUE(lut.entries == 256 && lut.levels == 256);
  }
  // KD_QUERY asks for the setting in force without choosing one, so these answers are what opening
  // alone has set.
  EXPECT_EQ(CALL(device, SelInput, KD_QUERY), 1);
  EXPECT_EQ(CALL(device, SelChrominanceFilter, KD_QUERY), 0);
  EXPECT_EQ(CALL(device, SetGain, 4, KD_QUERY), 1);
  EXPECT_EQ(CALL(device, SetOffset, 4, KD_QUERY), 2047);
  EXPECT_EQ(CALL(device, SetPixelFreq, KD_QUERY), 14.75);
  EXPECT_EQ(CALL(device, SetLowPassFreq, KD_QUERY), 6);
}

TEST_F(LxSetup, OffersItsOwnCommandsAndParameters) {
  const Device device = Open(BoardType::Lx);
  const std::set<int> filled{
      0,  1,  3,  5,  7,  8,  9,  10, 14, 16, 17,  18,  19,  20,  21,  22,  23,  24,  25,  27,
      28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,  39,  40,  41,  42,  43,  44,  45,  46,  48,
      49, 50, 52, 53, 54, 55, 56, 57, 58, 59, 60,  67,  68,  70,  71,  76,  77,  79,  80,  81,
      82, 83, 85, 86, 87, 88, 89, 91, 98, 99, 108, 109, 112, 113, 114, 115, 116, 120, 130, 187};
  for (int slot = 0; slot < KD_SLOT_COUNT; ++slot) {
    // A slot that still holds defaultSlot counts as not offered. The comparison works both ways: a
    // listed slot left at the default fails, and so does a filled one that is not listed, such as
    // slot 2.
    EXPECT_EQ(device->slots[slot] != device->defaultSlot, filled.contains(slot)) << slot;
  }

  const struct {
    const char* name;
    std::vector<int32_t> values;
  } ranges[] = {{"Input", {1, 1, 4}},
                {"InputLut", {0, 0, 15}},
                {"PixelClock", {14750, 50, 40000, 0, 50}},
                {"Offset", {2048, 0, 4095, 2048, 8}},
                {"Gain", {2048, 1536, 16383, 2048, 4}},
                {"ClockDelay", {0, 0, 4}}};
  // A refused sub-name adds nothing to the list, so the length is part of the check. Input's {1,
  // 1, 4} means default 1, minimum 1 and maximum 4, with neither unit nor step width, whereas
  // PixelClock answers all five.
  for (const auto& [name, values] : ranges) {
    std::vector<int32_t> found;
    for (const char* subName : {"Default", "Min", "Max", "Unit", "StepWidth"}) {
      if (const auto value = Param(device, name, subName)) found.push_back(*value);
    }
    EXPECT_EQ(found, values) << name;
  }
  EXPECT_THAT(VideoParams(device), ElementsAre(4, 6, 0x106));
  EXPECT_EQ(Param(device, "InputLut", "Channels"), 2);
  EXPECT_EQ(Param(device, "LowPass", "Count"), 4);
  // The index runs from 0 to 3 and so covers the four steps that "Count" has just promised. The
  // values are in kilohertz: index 1 gives 6000, the 6 that SetLowPassFreq answers after opening.
  uint16_t step = 0;
  for (const int32_t kilohertz : {3000, 6000, 10000, 40000}) {
    EXPECT_EQ(Param(device, "LowPass", "Values", step++), kilohertz);
  }
  EXPECT_EQ(Param(device, "SyncInput", "Max"), std::nullopt);
  EXPECT_EQ(Param(device, "Analog", "Values"), std::nullopt);

  // The value of this parameter is the address of a function, carried as a 32-bit integer. Calling
  // it with the handle has to do what SetClockDelay does, which the query afterwards confirms.
  const auto setDelay =
      reinterpret_cast<KdParamFunction>(Param(device, "ClockDelay", "MinMax").value());
  EXPECT_EQ(setDelay(device.Handle(), 3), 0);
  EXPECT_EQ(CALL(device, SetClockDelay, KD_QUERY), 3);
}

TEST_F(LxSetup, VariableScanBoardIsKnownInAnyLetterCase) {
  const Device device =
      Open(kdsim::BoardSetup{.type = BoardType::LxVs, .typeText = "TESSRlxVS"}, {kLogToFile});
  EXPECT_TRUE(HasInOrder(Log(), {"- variable scan option installed\nBoard = PCIlx\n",
                                 "Digitizer Setup ******\nVS-Status: 1\nLoad LCA[0]"}));
  // The mode 390 is 0x186, the plain board's 0x106 with bit 7 added.
  EXPECT_THAT(VideoParams(device), ElementsAre(6, 14, 390));

  // Coupling, separate sync, sync mode, and the two polarity bits.
  EXPECT_EQ(WritesOf(device, "SELVIDEOMODE 0x207"), (Writes{{kPort30, 0x1F0C},
                                                            {kLcaControl, 0x8A0},
                                                            {kPort60, 0x3FFD},
                                                            {kLcaControl, 0x8A2},
                                                            {kLcaControl, 0x8B2}}));
  // The coupling is now also set by a call of its own, and mode 1 still has to bring back the
  // plain board's values: port 30 from 0x1F0C to 0x1C0C and port 60 from 0x3FFD to 0x3F9D. Of the
  // LCA word just bit 7 is checked, the one by which 0x8A0 differs from 0x820.
  EXPECT_EQ(CALL(device, SetSignalCoupling, 1, 1), 1);
  ASSERT_EQ(device.Run("SELVIDEOMODE 1"), kOk);
  EXPECT_EQ(kdsim::Inspect().port30, 0x1C0C);
  EXPECT_EQ(kdsim::Inspect().port60, 0x3F9D);
  EXPECT_EQ(kdsim::Inspect().lca[0][0] & 0x80, 0);
}

// The input has to go low between Start and Open, because the status is read while the board
// opens. The video parameters remain those of a variable scan board; what the low status takes
// away is the mode itself, and the error names it as 7 although the line said 0x107.
TEST_F(LxSetup, LowStatusWithdrawsTheVariableScanOption) {
  const Driver& driver = Start(BoardType::LxVs);
  kdsim::SetDigitalInput(0, false);
  const Device device = driver.Open({kLogToFile});
  ASSERT_EQ(device.TakeError(), kOk);
  EXPECT_THAT(Log(), HasSubstr("VS-Status: 0\nBoard = PCIlx\n"));
  EXPECT_THAT(VideoParams(device), ElementsAre(6, 14, 390));
  ExpectRefused(device, {{"SELVIDEOMODE 0x107", Illegal("video mode #7, no VS option")}});
}

// The input is low here too, but a board of revision 1.4 is not asked for its status, so mode 7
// stays available. Channels count from 1 in SETREFERENCE: 4 is the last one accepted and 5 is
// refused without a write, while the upper four levels stay 0.
TEST_F(LxSetup, FirstGenerationHasNoStatusAndFourDacChannels) {
  const Driver& driver =
      Start({.boards = {{.type = BoardType::LxVs, .revision = "1.4"}}, .freeRunning = false});
  kdsim::SetDigitalInput(0, false);
  const Device device = driver.Open({kLogToFile});
  ASSERT_EQ(device.TakeError(), kOk);
  EXPECT_THAT(Log(), Not(HasSubstr("VS-Status")));
  EXPECT_EQ(device.Run("SELVIDEOMODE 7"), kOk);
  EXPECT_THAT(DacLevels(), ElementsAre(382, 0, 130, 163, 0, 0, 0, 0));
  EXPECT_EQ(kdsim::Inspect().counters.dacLoads, 5U) << "four defaults and the gain";
  EXPECT_EQ(device.Run("SETREFERENCE 1 4 9"), kOk);
  ExpectRefused(device, {{"SETREFERENCE 1 5 0", Illegal("SetReference(,1,5!,0)")}});
}

// Revision 1.999 is the first of the second generation: eight DAC channels, and on the LX-A a
// version bit that follows, from which the driver takes revision 2.0 and today's levels.
TEST_F(LxSetup, SecondGenerationBeginsAtRevision1999) {
  // Revision 1.9989 would become 1.999 if it were rounded to three decimals, so it shows that the
  // driver compares the unrounded number. Just below the limit the upper four channels stay at 0,
  // and the LX-A also gets the older levels 143 and 127 in place of 382 and 130.
  const std::vector<int> eight{382, 0, 130, 163, 163, 306, 0, 0};
  const struct {
    BoardType board;
    const char* revision;
    std::vector<int> levels;
  } cases[] = {{BoardType::Lx, "1.999", eight},
               {BoardType::Lx, "1.9989", {382, 0, 130, 163, 0, 0, 0, 0}},
               {BoardType::LxA, "1.999", eight},
               {BoardType::LxA, "1.9989", {143, 0, 127, 163, 0, 0, 0, 0}}};
  for (const auto& [board, revision, levels] : cases) {
    SCOPED_TRACE(::testing::PrintToString(board) + " " + revision);
    const Device device = Open(kdsim::BoardSetup{.type = board, .revision = revision});
    EXPECT_THAT(DacLevels(), ::testing::ElementsAreArray(levels));
  }
}

TEST_F(LxSetup, BoardWithoutEepromIsAnLxA) {
  const Driver& driver = Start(BoardType::LxA);
  // The trace has to start before Open, since the writes compared at the end are the very first
  // ones of the set-up.
  kdsim::StartTrace();
  const Device device = driver.Open({kLogToFile});
  kdsim::StopTrace();
  ASSERT_EQ(device.TakeError(), kOk);
  EXPECT_THAT(Log(), HasSubstr("E2PROM not detected, board is LXa\nBoard = PCIlx-A\n\n"
                               "****** Digitizer Setup"));
  // This is the plain board's 0x1C0C with bit 13 set as well.
  EXPECT_EQ(kdsim::Inspect().port30, 0x3C0C) << "no low-pass step is chosen";
  EXPECT_EQ(Port50WithoutPins(), 0x33A4);
  EXPECT_EQ(kdsim::Inspect().counters.tableWrites, 256U);
  EXPECT_THAT(DacLevels(), ElementsAre(382, 0, 130, 163, 163, 306, 0, 0));

  const Writes writes = TracedWrites();
  // The comparison below takes a range of two writes, which must exist before the iterators are
  // formed. Later writes are left open.
  ASSERT_GE(writes.size(), 2U);
  EXPECT_EQ(Writes(writes.begin(), writes.begin() + 2), (Writes{{kPort30, 0}, {kPort30, 0x800}}));
}

// Right after the port values, the digital I/O is set up before the LCA takes its pins; the LX-A
// has no digital I/O to set up at that point.
TEST_F(LxSetup, DigitalIoIsSetUpBeforeTheLcaButNotOnTheLxA) {
  // Both boards first write this value to port 50, and the write behind it tells them apart. The
  // LX repeats the value while setting up its digital I/O; the LX-A goes on to 0x337D, which
  // clears bit 1, one of the LCA's configuration pins.
  constexpr Write kInitialPort50{kPort50, 0x337F};
  const struct {
    BoardType board;
    Write next;
  } cases[] = {{BoardType::Lx, kInitialPort50}, {BoardType::LxA, {kPort50, 0x337D}}};
  for (const auto& [board, next] : cases) {
    SCOPED_TRACE(::testing::PrintToString(board));
    const Driver& driver = Start(board);
    kdsim::StartTrace();
    const Device device = driver.Open();
    kdsim::StopTrace();
    ASSERT_EQ(device.TakeError(), kOk);
    const Writes writes = TracedWrites();
    // This finds the first match, which matters on the LX, where the same value is written twice
    // in a row. The check after it makes sure that there is a following write to compare.
    const auto initial = std::ranges::find(writes, kInitialPort50);
    ASSERT_LT(initial + 1, writes.end());
    EXPECT_EQ(initial[1], next);
  }
}

TEST_F(LxSetup, NameAndCalibrationBelongToEachBoard) {
  const Driver& driver = Start({.boards = {{.type = BoardType::LxA, .revision = "1.0"},
                                           {.type = BoardType::LxVs, .revision = "1.39"},
                                           {.type = BoardType::Lx, .typeText = "TessrLXvs2"}},
                                .freeRunning = false});
  // All three handles stay open together, so a name or calibration kept once per driver instead of
  // once per board would show up in the checks below. The third board's type text has a "2" behind
  // "vs", and so it counts as a board without the variable scan option.
  const Device withoutVersionBit = driver.Open();
  const Device old = driver.Open({"SELBOARD 1"});
  const Device plain = driver.Open({"SELBOARD 2"});
  for (const Device* device : {&withoutVersionBit, &old, &plain}) {
    ASSERT_EQ(device->TakeError(), kOk);
    EXPECT_STREQ(reinterpret_cast<const char*>(CALL(*device, GetDeviceInfo, 1, 0, 0)), "TessrLX");
  }
  EXPECT_THAT(DacLevels(0), ElementsAre(143, 0, 127, 163, 0, 0, 0, 0));
  EXPECT_THAT(DacLevels(1), ElementsAre(143, 0, 127, 163, 0, 0, 0, 0));
  EXPECT_THAT(DacLevels(2), ElementsAre(382, 0, 130, 163, 163, 306, 0, 0));
  EXPECT_EQ(kdsim::Inspect(2).dacWord.bits, 12);
  EXPECT_EQ(plain.Run("SELVIDEOMODE 7"), Illegal("video mode #7, no VS option"));

  EXPECT_EQ(old.Run("SETGAIN 0 3"), kOk);
  EXPECT_EQ(old.Run("SETOFFSET 0 0"), kOk);
  // The new levels must be scaled from this board's own calibration, with integer division: 143 /
  // 2 = 71 and 4095 * 127 / 2048 = 253. With the values of board 2 they would be 382 / 2 = 191 and
  // 4095 * 130 / 2048 = 259.
  EXPECT_THAT(DacLevels(1), ElementsAre(143 / 2, 0, 4095 * 127 / 2048, 163, 0, 0, 0, 0));
}

TEST_F(LxSetup, ForeignBoardTypeAbortsTheOpen) {
  const Driver& driver =
      Start({.boards = {{.type = BoardType::Lx, .typeText = "TessrZETA"}}, .freeRunning = false});
  const Device device = driver.Open({kLogToFile});
  // The flag is part of the code that the host gets, but the log shows the bare number 15.
  EXPECT_EQ(device.TakeError(),
            (Error{15 | KD_ERROR_FLAG_ABORTED, "expected 'TessrLX', found 'TessrZETA'"}));
  EXPECT_TRUE(HasInOrder(Log(), {"Board = PCIlx\n", "\nInitialization aborted with Error #15"}));
}

TEST_F(LxSetup, FailedLcaLoadStopsTheSetupButLeavesTheHandleOpen) {
  const struct {
    const char* line;
    bool neverDone;
    int code;
    const char* logged;
  } cases[] = {{"LCAFILENAME 5 NONE.BIN", false, 5, "try pure name\nLoad LCA[0] : NONE.BIN\n"},
               {"LCAFILENAME 0 LXVS.BIN", true, 112, "  lca_load result: ("}};
  for (const auto& [line, neverDone, code, logged] : cases) {
    SCOPED_TRACE(line);
    const Driver& driver = Start(BoardType::Lx);
    // The fault is set before Open because the LCA is loaded during opening. The first case fails
    // on a missing file, the second on a chip that does not report completion.
    kdsim::SetFaults({.fpgaNeverDone = neverDone});
    const Device device = driver.Open({kLogToFile, line});
    EXPECT_EQ(device.OpenResult(), code);
    EXPECT_EQ(device.TakeError().code, code);
    EXPECT_TRUE(HasInOrder(Log(), {logged, "\nDigitizer is not initialized.\n\n"}));
    // No DAC load shows that the set-up ended at the LCA, before the default levels. The handle
    // must nevertheless take commands, which SELINPUT checks.
    EXPECT_EQ(kdsim::Inspect().counters.dacLoads, 0U);
    EXPECT_EQ(device.Run("SELINPUT 2"), kOk);
  }
}

// Without its FPGA file the board opens quickly, yet only after it has made all its chips.
TEST_F(LxSetup, SurvivesEachFailedAllocation) {
  const Driver& driver = Start(BoardType::LxA);
  // Round n makes the n-th allocation fail. The loop ends with the first round in which nothing
  // was refused, as opening then needs fewer than n allocations and each of them has had its turn.
  for (uint32_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    FailAllocations(n);
    const Device device = driver.Open({"LCAFILENAME 0 NONE.BIN"});
    const bool refused = RefusedAllocations() > 0;
    FailAllocations(0);
    // This holds in the last round as well, where no allocation fails, because the FPGA file is
    // missing.
    EXPECT_NE(device.OpenResult(), 0);
    if (!refused) {
      // Without a lower bound the test would also pass if the failures never reached the driver
      // and the loop ended at once.
      EXPECT_GT(n, 16U) << "the table buffers alone are that many";
      break;
    }
    // Some failures leave no handle to run lines on. Where there is one, the lines reach for parts
    // that may not have been made; their results are not compared, since surviving them is the
    // point.
    if (!device.Handle()) continue;
    for (const char* line :
         {"SETANALOGVALUE 30 5", "SELINPUTLUT 1", "WRITEDIGIO 1", "SELCOLORMODE 7"}) {
      device.Run(line);
    }
  }
}

TEST_F(LxSetup, DeviceInformationReachesTheLxChips) {
  const Device device = Open(BoardType::Lx);
  EXPECT_EQ(CALL(device, GetDeviceInfo, 2, 2, 0), -1) << "there is no video processor";
  EXPECT_EQ(device.TakeError(), kOk);
  kdsim::SetLcaStatus(0, 0x141, 0xABC);
  // The answer is the simulated 0x141 with bit 11 set, while the second status word comes back
  // unchanged.
  EXPECT_EQ(CALL(device, GetDeviceInfo, 2, 0, 0), 0x941);
  EXPECT_EQ(CALL(device, GetDeviceInfo, 3, 0, 0), 0xABC);
  EXPECT_EQ(WritesOf(device, "GETDEVICEINFO 245 0 0"), (Writes{{0x1A, 0}}));
  EXPECT_EQ(WritesOf(device, "GETDEVICEINFO 252 0 0"), (Writes{{kLcaControl, 0x860}}));

  // The ZETA driver drops PRST for this address.
  kdsim::StartTrace();
  EXPECT_EQ(CALL(device, GetDeviceInfo, 243, 0x8A00, 0), -1);
  EXPECT_EQ(CALL(device, GetDeviceInfo, 244, 0x8A10, 0x55), 46);
  EXPECT_EQ(device.TakeError(), kOk);
  // The loop below would pass on an empty trace, so there have to be transfers first.
  EXPECT_THAT(kdsim::Transfers(), Not(IsEmpty()));
  for (const kdsim::Transfer& transfer : kdsim::Transfers()) EXPECT_TRUE(transfer.prst);

  // The chip numbers are not the ZETA's either.
  EXPECT_EQ(WritesOf(device, "CHIPWRITEDATA 3 0 3 0 1 2"), (Writes{{kPort30, 0x1C0E}}));
  // Two values go to consecutive registers from 6 on, and registers lie two addresses apart: 0x10
  // + 2 * 6 = 0x1C takes 4 and 0x1E takes 5. The mask 65535 replaces the whole word, whereas the
  // mask 3 above changes just the low two bits, from 0x1C0C to 0x1C0E.
  EXPECT_EQ(WritesOf(device, "CHIPWRITEDATA 7 6 65535 0 2 4 5"), (Writes{{0x1C, 4}, {0x1E, 5}}));
  // Chip 1 is accepted without an error, yet nothing reaches the bus.
  EXPECT_THAT(WritesOf(device, "CHIPWRITEDATA 1 0 65535 0 1 9"), IsEmpty());
}

}  // namespace
}  // namespace kdtest::lx
