// INITBOARD: choosing the board, bringing up its bridge, and every way in which that fails.
#include <clocale>

#include "tests/driver/bridge/bridge_test.h"

namespace kdtest {
namespace {

using enum kdsim::BoardType;
using kdsim::DisplaySetup;
using kdsim::kMicrosecond;
using kdsim::kMillisecond;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr int kAborted = KD_ERROR_FLAG_ABORTED;

class InitBoard : public DriverTest {
 protected:
  // With a log of its own. The open may fail.
  Device TryOpen(const kdsim::Machine& machine, std::vector<std::string> lines = {},
                 const kdsim::Faults& faults = {}) {
    // The order matters: the old log is removed so that Log() shows this open alone, the faults
    // are set after Start so that they strike the open, and the log line goes first so that the
    // lines behind it are logged too.
    const Driver& driver = Start(machine);
    std::filesystem::remove("TEST.LOG");
    kdsim::SetFaults(faults);
    lines.insert(lines.begin(), kLogToFile);
    return driver.Open(lines);
  }

  // An empty ledger means that what the driver took from the model has been returned, and an empty
  // list of violations that it broke none of the model's rules on the way.
  static void ExpectAllGivenBack() {
    EXPECT_TRUE(kdsim::Outstanding() == kdsim::HandedOut{});
    EXPECT_THAT(kdsim::Violations(), IsEmpty());
  }
};

// Dword 4 of the PCI configuration space is base address register 0, at byte offset 0x10.
uint32_t BaseAddress(int board = 0) { return kdsim::Inspect(board).pciConfig[4]; }

std::string Pointer(const Device& device, int area) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", reinterpret_cast<unsigned>(device->accessLinear[area]));
  return text;
}

TEST_F(InitBoard, LogsWhatItFindsAndPublishesTheMemory) {
  const Device device = TryOpen(MachineWith({{.type = Zeta, .bus = 2, .slot = 7, .irq = 9}}));
  ASSERT_EQ(device.TakeError(), kOk);
  EXPECT_EQ(kdsim::LastOpenRequest().deviceType, 0x80);
  EXPECT_EQ(kdsim::Inspect().pciConfig[3] >> 8 & 0xFF, 200U);

  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("\n****** Operating System *******\n"
                             "osport32 stand-in with model boards\n"
                             "\n****** Driver Information *******\n"
                             "Device Type: 0x80\nDevice Name: TessrZETA\n"
                             "Driver Type: MICROSOFT-WIN32\nDriver Date: "));
  EXPECT_THAT(log, ContainsRegex("Driver Date: ... .. ....\nDriver Time: ..:..:..\n\n"));
  EXPECT_THAT(log, HasSubstr("\n****** PCI-Slot Information *******\nbus 0 slot  0"));
  EXPECT_THAT(log, HasSubstr("\nPCI Bus hw-mech = 1, ver=0210, last bus = 2\n"
                             "Board found on bridge: 2 slot: 7\n"
                             "\n****** Base Board Setup ******\n"
                             "register access delay = 0\nBoard = PCIzeta\n"
                             "\n****** Board Information *******\n"
                             "SerialNumber : KD000000001\nRevision     : 2.1\n"
                             "BoardType    : TessrZETA\n"
                             "\n****** Digitizer Setup ******\n"));
  EXPECT_THAT(log, HasSubstr("\n****** Access Information ******\n"
                             "DMA-Buffer - Physical: $04000000, Ptr: " +
                             Pointer(device, 0) +
                             ", Size: $200000=2097152\n"
                             "Display    - Physical: $e0000000, Ptr: " +
                             Pointer(device, 1) +
                             ", Size: $c00000=12582912\n"
                             "  1024 x 768 x 32 bpp, VEN/DEV-ID = $1234/$1111\n"
                             "  grab to display : RGB (32bits/pixel)\n"
                             "BUS-Interf - Physical: $f0000000, Ptr: " +
                             Pointer(device, 2) +
                             ", Size: $000250=592\n"
                             "  IRQ = 9, Bridge/Slot = 2/7\n"
                             "\nTessara-Qx Board is initialized.\n"));
  EXPECT_EQ(uint32_t{device->accessPhysical[0]}, 0x04000000U);
  EXPECT_EQ(uint32_t{device->accessSize[0]}, 0x200000U);
  EXPECT_EQ(device.CaptureBuffer(), kdsim::Memory(0x04000000, 0x200000));

  // The board is already up: a second INITBOARD reports success, but neither writes a register nor
  // adds to the log.
  kdsim::StartTrace();
  EXPECT_EQ(device.Run("INITBOARD"), kOk);
  EXPECT_THAT(TracedWrites(), IsEmpty());
  EXPECT_EQ(Log(), log);
}

TEST_F(InitBoard, ResetsTheBridgeInOrderAndStopsItOnClose) {
  const Driver& driver = Start(Zeta);
  kdsim::StartTrace();
  // The set-up of the chips is millions of writes.
  kdsim::OnField([](const kdsim::FieldEvent&) {
    // The reset pauses for 40 ms and for 250 ms, so its last writes come after 290 ms and the
    // trace must not stop sooner.
    if (kdsim::Now() > 290 * kMillisecond) kdsim::StopTrace();
  });
  Device device = driver.Open({"SetFastI2CDelay 0"});
  // Otherwise the callback would stop the second trace as well, since the time stays past 290 ms.
  kdsim::OnField({});

  // clang-format off
  const Writes reset = {
      {0x40, 0x8080}, {0x48, 7}, {0x60, 0}, {0x40, 0x8000},
      {0x00, 4}, {0x04, 4}, {0x08, 4}, {0x0C, 4}, {0x10, 4}, {0x14, 4}, {0x8C, 0}, {0x90, 0},
      {0x38, 0x200020}, {0x3C, 3}, {0x44, 0}, {0x58, 0x5007C}, {0x5C, 0x51212111}, {0x40, 0x8080},
      // The capture engine.
      {0x40, 0x8080}, {0x40, 0x8040}, {0x40, 0x8FF0},
      // The working values.
      {0x38, 0x200020}, {0x3C, 0x103}, {0x4C, 1}, {0x50, 1}, {0x54, 0}, {0x58, 0x5007C},
      {0x60, 0}, {0x64, 0}, {0x68, 0}, {0x6C, 0}, {0x70, 0}, {0x74, 0},
      {0x78, 0}, {0x7C, 0}, {0x80, 0}, {0x84, 0}, {0x88, 0},
      // PRST low, no stale events, PRST high.
      {0x40, 0x8080}, {0x48, 7}, {0x40, 0x80C0}};
  // clang-format on
  Writes writes = TracedWrites();
  // Cuts off the set-up of the chips. A trace that is too short is padded with {0, 0} instead,
  // which then fails the comparison.
  writes.resize(reset.size());
  ASSERT_EQ(writes, reset);
  const auto timed = kdsim::RegisterWrites();
  // The first write is held for 40 ms before anything else follows. The second pause lies within
  // the capture engine's part, between 0x8040 and 0x8FF0.
  EXPECT_NEAR(timed[1].time - timed[0].time, 40 * kMillisecond, 2 * kMicrosecond);
  EXPECT_NEAR(timed[20].time - timed[19].time, 250 * kMillisecond, 2 * kMicrosecond);
  // This is the PCI command register, where 2 enables memory access and 4 bus mastering. Closing
  // takes away the bus mastering alone, so 6 becomes 2.
  EXPECT_EQ(kdsim::Inspect().pciConfig[1], 6U);

  kdsim::StartTrace();
  device.Close();
  EXPECT_EQ(TracedWrites(),
            (Writes{{0x40, 0x80C2}, {0x40, 0x80C0}, {0x60, 0}, {0x48, 7}, {0x40, 0x80C0}}));
  EXPECT_EQ(kdsim::Inspect().pciConfig[1], 2U);
}

TEST_F(InitBoard, AnAbortLeavesItsErrorAndNothingElse) {
  // The defaults are one board that comes up without trouble and a line that selects it; each case
  // overrides what makes it fail. The text in before has to stand directly above the verdict, so
  // it also tells how far the bring-up got.
  struct Case {
    std::vector<kdsim::BoardSetup> boards{{}};
    std::string line = "SELBOARD 0";
    kdsim::Faults faults{};
    int code;
    std::string text;
    std::string before{};  // in the log
    std::string verdict = "Tessara initialization";
  };
  const std::string found = "Board found on bridge: 1 slot: 4\n";
  const std::string empty = "LibInit - capture buffer empty";
  const std::string noBase = "LibInit - register base undefined";
  const std::string noBoard = "LibInit - PCI device not found";
  const std::string wrongType = "expected 'TessrZETA', found 'TessrLX'";
  // A second board on bus 15 or in slot 31 is not found here, although kdGetBoardInfo answers for
  // one in board_record_test.cpp. The offset 0x200000 is the whole size of the buffer, so nothing
  // is left behind it, and a larger one must not wrap to a huge rest. BoardRevision 0.1 does not
  // excuse a wrong type, while 1.5 does in AcceptsARecordThatIsBlankOrVouchedFor.
  const Case cases[] = {
      {.boards = {}, .code = 15, .text = noBoard, .before = "last bus = 0\n"},
      {.line = "SELBOARD 1", .code = 15, .text = noBoard, .before = "qx number 1 not found !\n"},
      {.boards = {{}, {.bus = 15}}, .line = "SELBOARD 1", .code = 15, .text = noBoard},
      {.boards = {{}, {.slot = 31}}, .line = "SELBOARD 1", .code = 15, .text = noBoard},
      {.boards = {{.baseAddress = 0}}, .code = 34, .text = noBase},
      {.line = "SETMEMBASE 0 0xD0000000 0",
       .faults = {.noMapping = true},
       .code = 34,
       .text = noBase},
      {.faults = {.noContext = true}, .code = 34, .text = "LibInit - no PCI bios detected"},
      {.faults = {.noDmaMemory = true}, .code = 33, .text = empty, .before = found},
      {.faults = {.noPhysicalAddress = true}, .code = 33, .text = empty, .before = found},
      {.line = "SETFRAMEBUFFEROFFSET 0x200000", .code = 33, .text = empty},
      {.line = "SETFRAMEBUFFEROFFSET 0xFFFFFF", .code = 33, .text = empty},
      {.boards = {{.eeprom = kdsim::EepromKind::Absent}},
       .code = 51,
       .text = "ReadEEPROM - no i2c read address acknowledge",
       .before = "register access delay = 0\n"},
      {.faults = {.dataLineStuckLow = true},
       .code = 51,
       .text = "ReadEEPROM - no i2c read data acknowledge"},
      {.boards = {{.typeText = "TessrLX"}},
       .code = 15,
       .text = wrongType,
       .before = "BoardType    : TessrLX\n",
       .verdict = "Initialization"},
      {.boards = {{.typeText = "TessrLX"}},
       .line = "BoardRevision 0.1",
       .code = 15,
       .text = wrongType,
       .verdict = "Initialization"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + ": " + c.text);
    // DisableChecks stands behind INITBOARD only as a marker: if it shows up in the log, the
    // section went on after the abort.
    const Device device =
        TryOpen(MachineWith(c.boards), {c.line, "INITBOARD", "DisableChecks 0"}, c.faults);
    EXPECT_EQ(device.OpenResult(), c.code);
    EXPECT_EQ(device.TakeError(), (Error{kAborted | c.code, c.text}));
    EXPECT_THAT(Log(), HasSubstr(c.before + "\n" + c.verdict + " aborted with Error #" +
                                 std::to_string(c.code) + " / " + c.text + "\n"));
    EXPECT_THAT(Log(), Not(HasSubstr("= DisableChecks"))) << "the section went on";
    EXPECT_EQ(device.Run("SELINTR 0").code, 50);
    // The device object still exists at this point, so the abort itself has to release everything
    // and can't leave it to the close.
    ExpectAllGivenBack();
    if (c.boards.empty()) continue;
    EXPECT_FALSE(kdsim::Inspect().BusMastering());
    // A base address that SETMEMBASE has changed must be back at its old value too.
    EXPECT_EQ(BaseAddress(), c.boards[0].baseAddress.value_or(0xF0000000));
  }
}

TEST_F(InitBoard, WithoutAModuleItEndsInSilence) {
  const Device device = TryOpen(MachineWith({{}}), {}, {.noModule = true});
  EXPECT_EQ(device.TakeError(), (Error{0x80FA, "error open os-modul"}));
  EXPECT_THAT(Log(), Not(HasSubstr("******")));
  EXPECT_THAT(Log(), Not(HasSubstr("aborted")));
  ExpectAllGivenBack();
}

TEST_F(InitBoard, WithoutTheKernelDriverOnlyInterruptsAreMissing) {
  const Device device = TryOpen(MachineWith({{.type = Dx}, {.type = Dx}}), {"SELBOARD 1"},
                                {.kernelNotRunning = true});
  EXPECT_EQ(device.TakeError(), kOk);
  // The missing kernel driver is logged and its error cleared, so the open succeeds; only the
  // request for an interrupt brings error 300.
  EXPECT_THAT(Log(), HasSubstr("WDM Kernel KDTESSARA1 not running !\n  GetErr : 251, cleared !\n"));
  EXPECT_EQ(device.Run("SINGLESNAP 1"), kOk);
  EXPECT_EQ(CALL(device, SelIntr, 1), 0);
  EXPECT_EQ(device.TakeError(), (Error{300, "init interrupt not possible, Kernel isn't running"}));
}

TEST_F(InitBoard, AcceptsARecordThatIsBlankOrVouchedFor) {
  // A blank chip names no type, so the one of the board that was found is assumed. The type is
  // compared without regard to case and only at its start, as "tessrdx mk II" shows. BoardRevision
  // 1.5 turns a wrong type from an abort into a note in the log. The last serial number fills its
  // field with 20 characters and the revision its field with 6, and the log must not run on into
  // what follows.
  const struct {
    kdsim::BoardSetup board;
    std::vector<std::string> lines;
    std::string log;
  } cases[] = {
      {{.type = Dx, .eeprom = kdsim::EepromKind::Blank}, {}, "Board type assumed 'TessrDX'\n"},
      {{.type = Dx, .typeText = "tessrdx mk II"}, {}, "BoardType    : tessrdx mk II\n"},
      {{.type = Dx, .typeText = "TessrLX"},
       {"BoardRevision 1.5"},
       "\nBoard Information not correct Error #15 / expected 'TessrDX', found 'TessrLX'\n"
       "Use Default Revision 1.500000\n"},
      // Texts without a terminator end with their field.
      {{.type = Dx, .serial = "AB345678901234567890", .revision = "123456"},
       {},
       "SerialNumber : AB345678901234567890\nRevision     : 123456\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TryOpen(MachineWith({c.board}), c.lines).TakeError(), kOk) << c.log;
    EXPECT_THAT(Log(), HasSubstr(c.log));
  }
}

#ifdef _WIN32
// A host may share the C library, and so its locale, with the driver.
TEST_F(InitBoard, TheHostsDecimalCommaChangesNoNumber) {
  const auto levels = [] {
    std::vector<int> all;
    for (const kdsim::DacChannel& channel : kdsim::Inspect().dac) all.push_back(channel.Level());
    return all;
  };
  Device device = Open(Zeta);
  const std::vector<int> ofRevision21 = levels();
  device.Close();

  ASSERT_TRUE(std::setlocale(LC_NUMERIC, "German"));
  // A parser bound to the locale would stop at the point and read 13.5 as 13, and the 2.1 in the
  // board's record as 2. The frequency shows the first, the DAC levels set for the revision the
  // second.
  device = Open(Zeta, {"INITBOARD", "SETPIXELFREQ 13.5"});
  // The locale belongs to the whole process, so it is put back before the checks, which must not
  // leave it behind if they fail.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(levels(), ofRevision21);
  EXPECT_EQ(CALL(device, SetPixelFreq, KD_QUERY), 13.5);
}
#endif

TEST_F(InitBoard, OpensTheBoardThatWasChosenLast) {
  const kdsim::Machine machine = MachineWith({{.type = Dx}, {.type = Dx, .bus = 2, .slot = 7}});
  const std::string first = "Board found on bridge: 1 slot: 4\n";
  const std::string second =
      "Try to use board on bridge: 2 slot: 7\nBoard found on bridge: 2 slot: 7\n";
  // 0x207 is bus 2, slot 7. Of SELBOARD and SETMEMBASE the later one decides, and a place of 0
  // means the first board again. Bus 0, slot 2 holds no board, so the driver logs the attempt and
  // falls back on the first one.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"SELBOARD 1"}, second},
      {{"SETMEMBASE 0x207 0 0"}, second},
      {{"SETMEMBASE 0x207 0 0", "SELBOARD 0"}, "last bus = 2\n" + first},
      {{"SELBOARD 1", "SETMEMBASE 0 0 0"}, "last bus = 2\n" + first},
      {{"SETMEMBASE 2 0 0"},
       "Try to use board on bridge: 0 slot: 2\n" + first},  // the display card
  };
  for (const auto& [lines, log] : cases) {
    EXPECT_EQ(TryOpen(machine, lines).TakeError(), kOk) << lines[0];
    EXPECT_THAT(Log(), HasSubstr(log));
  }

  // A number holds for one open.
  const Driver& driver = Start(machine);
  // Given without a handle, before there is a device. The first open uses the number up, and the
  // second gets board 0 again.
  EXPORT(driver, kdSelBoard)(nullptr, 1);
  for (const int board : {1, 0}) {
    const Device device = driver.Open();
    BoardInfoRecord record{};
    CALL(device, ReadBoardInfoRecord, &record);
    EXPECT_EQ(record.serialNumber, "KD00000000" + std::to_string(board + 1));
    EXPECT_EQ(kdsim::LastOpenRequest().boardNumber, board);
  }
}

TEST_F(InitBoard, MovesTheRegistersUntilTheBoardIsClosed) {
  const std::string anyFree = "SETMEMBASE 0 0xFFFF0000 0";
  const std::string asItIs = "SETMEMBASE 0 0 0";
  // The address 0x12345678 is rounded down to a multiple of 64 KB. With 0xFFFF0000 the registers
  // go right below the display: 0xE0000000 - 0x10000 = 0xDFFF0000. With the display devices 0x8880
  // and 0x88F0 the 64 MB from 0xE0000000 are kept free, so a board inside them moves to
  // 0xE4000000, while one at 0xE4010000 stays.
  const struct {
    std::string line;
    uint32_t from;
    std::optional<DisplaySetup> card;
    uint32_t to;
  } cases[] = {
      {"SETMEMBASE 0x104 0x12345678 0", 0, {}, 0x12340000},
      {anyFree, 0xF0000000, DisplaySetup{}, 0xDFFF0000},
      {anyFree, 0x0F000000, {}, 0x0F000000},  // nothing to go below
      {anyFree, 0x10010000, {}, 0x10010000},  // no room below
      {asItIs, 0xE3FF0000, DisplaySetup{.vendor = 0x5333, .device = 0x8880}, 0xE4000000},
      {asItIs, 0xE2000000, DisplaySetup{.vendor = 0x5333, .device = 0x88F0}, 0xE4000000},
      {asItIs, 0xE4010000, DisplaySetup{.vendor = 0x5333, .device = 0x88F0}, 0xE4010000},
      {asItIs, 0xE2000000, DisplaySetup{.vendor = 0x5333, .device = 0x8811}, 0xE2000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.line << " from " << std::hex << c.from);
    Device device = Open(MachineWith({{.type = Dx, .baseAddress = c.from}}, c.card), {c.line});
    EXPECT_EQ(BaseAddress(), c.to);
    device.Close();
    EXPECT_EQ(BaseAddress(), c.from);
    ExpectAllGivenBack();
  }
}

TEST_F(InitBoard, TheDisplayModeCodeDescribesTheSurfaceOrMovesTheBuffer) {
  const DisplaySetup grey{.bitsPerPixel = 8};
  const auto mode = [](const std::string& code) { return "SETFRAMEBUFFEROFFSET " + code; };
  constexpr uint32_t kOffsetGiven = 0x100;
  constexpr uint32_t kPresetGiven = 0x200;
  // Bit 30 of the code marks a preset, with the depth in the lowest four bits and the size in the
  // next four: 0x34 is 1280 x 1024 at 32 bits. Bit 31 marks an offset into the display, so
  // 0x800123FF moves it by 0x12300. 0xCB012312 does both and hands its 0xB to the layer. Without
  // these two bits the number is an offset into the capture buffer.
  const struct {
    std::optional<DisplaySetup> card;
    std::vector<std::string> lines;
    uint32_t flags;  // for the layer
    std::string log;
    // Four screens, unless DisplaySize gives the size of one in KB: 3072 * 1024 * 4 = 0xC00000.
    // ForceBpp changes the format but not this size.
    uint32_t size = 0;
    uint32_t physical = 0xE0000000;
    uint32_t bufferOffset = 0;
  } cases[] = {
      {{}, {}, 0, "* no display access\n", 0, 0},
      {grey, {mode("0x40000023")}, kPresetGiven, "* no display access\n", 0, 0},
      {grey, {mode("0x40000011")}, kPresetGiven, "640 x 480 x 15 bpp", 640 * 480 * 2 * 4},
      {grey,
       {mode("0x40000022"), "SETMEMBASE 0 0 0"},
       kPresetGiven,
       ": RGB (15/16bits/pixel)\n",
       800 * 600 * 2 * 4},
      {grey,
       {"SETMEMBASE 0 0 0x40000034"},
       kPresetGiven,
       "1280 x 1024 x 32 bpp",
       1280 * 1024 * 4 * 4},
      {DisplaySetup{.width = 640},
       {mode("0x400000F5")},
       kPresetGiven,
       "1024 x 768 x 8 bpp",
       1024 * 768 * 4},
      {grey, {mode("0x800123FF")}, kOffsetGiven, ": gray scale\n", 1024 * 768 * 4, 0xE0012300},
      {grey,
       {mode("0xCB012312")},
       kOffsetGiven | kPresetGiven | 0xB,
       "640 x 480 x 16 bpp",
       640 * 480 * 2 * 4,
       0xE0012300},
      {grey, {"ForceBpp 32"}, 0, ": RGB (32bits/pixel)\n", 1024 * 768 * 4},
      {grey, {"DisplaySize 3072", mode("0x400")}, 0, "1024 x 768 x 8", 0xC00000, 0xE0000000, 0x400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.lines));
    const Device device = TryOpen(MachineWith({{.type = Dx}}, c.card), c.lines);
    EXPECT_EQ(device.TakeError(), kOk);
    EXPECT_EQ(kdsim::LastSurfaceFlags(), c.flags);
    EXPECT_THAT(Log(), HasSubstr(c.log));
    EXPECT_EQ(uint32_t{device->accessSize[KD_ACCESS_DISPLAY]}, c.size);
    EXPECT_EQ(uint32_t{device->accessPhysical[KD_ACCESS_DISPLAY]}, c.physical);
    // The offset moves the start of the buffer and comes off its size, so the end stays where it
    // was.
    EXPECT_EQ(uint32_t{device->accessPhysical[KD_ACCESS_CAPTURE]}, 0x04000000 + c.bufferOffset);
    EXPECT_EQ(uint32_t{device->accessSize[KD_ACCESS_CAPTURE]}, 0x200000 - c.bufferOffset);
    EXPECT_EQ(device.CaptureBuffer(), kdsim::Memory(0x04000000 + c.bufferOffset, 1));
  }
}

// Memory runs short only once INITBOARD is the next command.
uint32_t failingAllocation = 0;
void KD_CDECL RunShort(DeviceHandle* /*handle*/) { FailAllocations(failingAllocation); }

TEST_F(InitBoard, SurvivesTheLossOfEachAllocation) {
  const Driver& driver = Start(Dx);
  EXPORT(driver, kdAddUserFunction)("RunShort @", reinterpret_cast<KdHandler>(RunShort));
  int aborts = 0;
  // Refuses allocation 1, then 2 and so on, until a run has no refusal because the number lies
  // behind the last allocation.
  for (failingAllocation = 1;; ++failingAllocation) {
    SCOPED_TRACE(failingAllocation);
    // The device is a temporary, closed at the end of this statement and so before the checks.
    // SETMEMBASE has the registers moved, so that each loss also has to leave the old base address
    // in place.
    const Error error =
        driver.Open({kLogToFile, "RunShort", "SETMEMBASE 0 0xD0000000 0"}).TakeError();
    ExpectAllGivenBack();
    EXPECT_EQ(BaseAddress(), 0xF0000000);
    EXPECT_FALSE(kdsim::Inspect().BusMastering());
    if (RefusedAllocations() == 0) break;
    // Some allocations may fail without an abort; the error and the log are compared only where
    // INITBOARD gives up.
    if (!(error.code & kAborted)) continue;
    ++aborts;
    EXPECT_EQ(error, (Error{kAborted | 1, "LibInit - out of memory"}));
    EXPECT_THAT(Log(), HasSubstr("\nTessara initialization aborted with Error #1 / LibInit - "
                                 "out of memory\n"));
  }
  // The resources, the bus interface, the registers and the two programs.
  EXPECT_GE(aborts, 5);
}

}  // namespace
}  // namespace kdtest
