// Handles from open to close: duplicates, the board they share, failed initialisations and the
// option functions that library initialisation registers.
#include <sstream>

#include "tests/driver/core/core_test.h"

#ifdef _WIN32
#include <process.h>
#endif

namespace kdtest {
namespace {

// A code 34 text is the name of a command followed by this tail, so the tests can compare the end
// of the text without knowing the name.
constexpr const char* kBoardBaseUndefined = " - register base undefined";

TEST_F(CoreTest, TheBoardGoesWithTheLastOfItsHandles) {
  const Driver& driver = Start(BoardType::Zeta);
  Device device = driver.Open();
  // The raw pointers to the block and its board data are kept because the handle they are read
  // through is closed halfway. Both may be read for as long as any of the three handles is open.
  BoardBlock* block = device->block;
  KdBoardData* data = block->boardData;
  std::optional<Device> first = device.Duplicate();
  std::optional<Device> second = first->Duplicate();
  // The open counts as one and each duplicate adds one, even a duplicate of a duplicate: 1 + 1 + 1
  // = 3 on the same block.
  EXPECT_EQ(+block->refCount, 3);

  // Each handle has its own slots, area of interest and error state.
  (*first)->slots[KD_SLOT_SingleSnap] = Recorder();
  EXPECT_EQ(second->Run("SETAOI 0 0 32 16"), kOk);
  EXPECT_EQ(first->Run("NOSUCH"), (Error{50, "Function NOSUCH not found"}));
  EXPECT_EQ(+device->aoiWidth, 4095);
  EXPECT_EQ(+(*second)->aoiWidth, 32);
  EXPECT_NE(+device->slots[KD_SLOT_SingleSnap], Recorder());
  // NOSUCH failed on the first duplicate, so the handle it was made from must still report no
  // error.
  EXPECT_EQ(device.TakeError(), kOk);

  // The handle that opened the board goes before the last duplicate. The count falls from 3 to 1,
  // and the board data must stay where it is.
  first.reset();
  device.Close();
  EXPECT_EQ(+block->refCount, 1);
  EXPECT_EQ(+block->boardData, data);
  EXPECT_NE(kdsim::Outstanding(), kdsim::HandedOut{});
  EXPECT_EQ(second->HandBack(), kOk);
  EXPECT_EQ(second->Run("SINGLESNAP 1"), kOk);
  // With the last handle gone, the block pointer may no longer be read, so what is checked from
  // here is the simulator's account of what it handed out.
  second.reset();
  EXPECT_EQ(kdsim::Outstanding(), kdsim::HandedOut{});
}

TEST_F(CoreTest, ADuplicateStartsWithTheCodeOfItsSourceButNoText) {
  const Device device = Start(BoardType::Zeta).Open();
  std::string line = "SETGAIN 1 2 3";
  // The export is called directly so that code 25 stays in the handle, where Duplicate() then
  // finds it.
  EXPORT(TheDriver(), kdInterpretString)(device.Handle(), line.data());
  const Device duplicate = device.Duplicate();
  EXPECT_EQ(duplicate.TakeError(), (Error{25, ""}));
  EXPECT_EQ(device.TakeError().code, 25);
  // The pointers are compared, not the characters: each handle needs a text buffer of its own, or
  // an error on one would show up on the other.
  EXPECT_NE(+duplicate->errorText, +device->errorText);
}

// A null source means the handle that this process opened last, while it is open.
TEST_F(CoreTest, TheLastOpenedHandleIsDuplicatedOnlyWhileItIsOpen) {
  const Driver& driver = Start(BoardType::Zeta);
  const auto duplicateLast = EXPORT(driver, kdDuplicateDeviceHandle);
  // Nothing has been opened yet, so there is no last handle to copy.
  EXPECT_EQ(duplicateLast(nullptr), nullptr);
  // The error word is optional.
  EXPORT(driver, kdCloseDevice)(EXPORT(driver, kdOpenDevice)(nullptr, nullptr, nullptr, nullptr));
  // The handle opened above was closed at once, which must also clear the record of the last one.
  EXPECT_EQ(duplicateLast(nullptr), nullptr);

  std::optional<Device> device = driver.Open();
  {
    // Closing a duplicate leaves the original the last opened handle.
    const Device duplicate = device->Duplicate();
  }
  const Device last(driver, duplicateLast(nullptr));
  ASSERT_NE(last.Handle(), nullptr);
  EXPECT_EQ(+last->block, +(*device)->block);
  // Only the original is closed here, while the duplicate still holds the board. A null source
  // then finds nothing, so a duplicate never takes the original's place as the last opened handle.
  device.reset();
  EXPECT_EQ(duplicateLast(nullptr), nullptr);
  // Closing a null handle is answered with code 20.
  EXPECT_EQ(EXPORT(driver, kdCloseDevice)(nullptr), 20);
}

TEST_F(CoreTest, AnErrorTextIsReplacedWithoutItsCode) {
  const Driver& driver = Start(BoardType::Zeta);
  const Device device = driver.Open();
  const auto setText = EXPORT(driver, kdSetErrString);
  // The code stays 0: setting a text does not by itself raise an error.
  setText(device.Handle(), "only a text");
  EXPECT_EQ(device.TakeError(), (Error{0, "only a text"}));

  EXPECT_EQ(device.Run("WORD"), (Error{50, "Function WORD not found"}));
  std::string line = "SETGAIN 1";
  EXPORT(driver, kdInterpretString)(device.Handle(), line.data());
  // The 300 characters are cut to 255, and code 25 from the failed SETGAIN stays beside the new
  // text.
  setText(device.Handle(), std::string(300, 'x').c_str());
  EXPECT_EQ(device.TakeError(), (Error{25, std::string(255, 'x')}));
  // There is no result to compare; the call only has to return when it is given no handle.
  setText(nullptr, "nothing happens");
}

// Without its own block, a handle has no commands and no board, but it can still be used and
// closed. Without an error text, errors are codes only.
TEST_F(CoreTest, AHandleWorksWithoutWhatCouldNotBeAllocated) {
  const Driver& driver = Start(BoardType::Zeta);
  int error = -1;
  // The argument picks which of the coming allocations fails. In an open the first is the handle
  // itself, the second its error text and the third its block. Only the first leaves the caller
  // with a null handle.
  FailAllocations(1);
  EXPECT_EQ(EXPORT(driver, kdOpenDevice)(nullptr, nullptr, &error, nullptr), nullptr);
  EXPECT_EQ(error, 1);

  FailAllocations(2);
  Device textless = driver.Open();
  EXPECT_EQ(+textless->errorText, nullptr);
  EXPECT_EQ(textless.OpenResult(), 0);
  // Code 25 instead of 50 shows that SETGAIN was found and its arguments were checked, so the
  // block is there and only the text is lacking.
  EXPECT_EQ(textless.Run("SETGAIN 1"), (Error{25, ""}));
  EXPORT(driver, kdSetErrString)(textless.Handle(), "ignored");
  EXPECT_NE(+textless.Duplicate()->errorText, nullptr) << "a duplicate has a text of its own";
  textless.Close();

  FailAllocations(3);
  const Device blockless = driver.Open();
  // Here the open reports 1 and yet returns a handle, which the caller still has to close.
  EXPECT_EQ(blockless.OpenResult(), 1);
  EXPECT_EQ(+blockless->block, nullptr);
  // Without a block even a real command gets code 50, the same as an unknown word.
  EXPECT_EQ(blockless.Run("SINGLESNAP 0"), (Error{50, ""}));
  EXPECT_EQ(blockless.Run("SETAOI 0 0 10 10"), (Error{50, ""}));
  // A duplicate shares its source's block, so a source without one has none to pass on.
  EXPECT_EQ(+blockless.Duplicate()->block, nullptr);
}

// The initialisation's own first allocation is the board data.
KdInitFunction driversInitialisation = nullptr;
// It starts at -1 so that an initialisation that was never called cannot pass for one that
// returned 1.
int libInitResult = -1;
// Stands in for the driver's own initialisation. The failure is armed only around the real call,
// so the handle, text and block that the open allocates earlier are not touched. The result goes
// into a global because a plain function pointer cannot capture anything.
int KD_STDCALL InitialiseWithoutMemory(DeviceHandle* handle, const char* iniFile,
                                       const char* const* section) {
  FailAllocations(1);
  libInitResult = driversInitialisation(handle, iniFile, section);
  FailAllocations(0);
  return libInitResult;
}

TEST_P(EveryDriver, AnInitialisationWithoutMemoryForTheBoardSaysSo) {
  const Driver& driver = Start(GetParam());
#ifdef _WIN32
  // The Windows export has the stdcall decoration: a leading underscore and the size of the
  // arguments, three pointers of four bytes, which makes 12.
  driversInitialisation = driver.Export<std::remove_pointer_t<KdInitFunction>>("_kdLibInit@12");
#else
  driversInitialisation = driver.Export<std::remove_pointer_t<KdInitFunction>>("kdLibInit");
#endif
  const Device device = driver.OpenWith(nullptr, nullptr, InitialiseWithoutMemory);
  EXPECT_EQ(libInitResult, 1);
  EXPECT_EQ(device.OpenResult(), 1);
  // The error word holds the same code 1, with bit 0x8000 set as well.
  EXPECT_EQ(+device->errorCode, 0x8001);
  EXPECT_EQ(+device->block->boardData, nullptr);
}

// Whichever allocation fails, the open gives it all back; only then does the next one run.
TEST_P(EveryDriver, AnOpenThatRunsOutOfMemoryAnywhereReleasesAllItTook) {
  const Driver& driver = Start(GetParam());
  int failures = 0;
  // Each round lets the open fail at its n-th allocation. The loop has no end condition of its
  // own, since the number of allocations differs from driver to driver.
  for (uint32_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    FailAllocations(n);
    std::optional<Device> device = driver.Open();
    const bool refused = RefusedAllocations() > 0;
    FailAllocations(0);
    // If nothing was refused, the open made fewer than n allocations, so each of them has had its
    // turn and this open must succeed.
    if (!refused) {
      EXPECT_EQ(device->OpenResult(), 0);
      break;
    }
    // Some steps report the memory that they lacked and let the board go on.
    ++failures;
    device.reset();
    // Registered functions are not tied to a handle, so they have to be deleted before the live
    // allocations can come to 0.
    EXPORT(driver, kdDelAllUserFunctions)();
    ASSERT_EQ(LiveAllocations(), 0U);
    ASSERT_EQ(kdsim::Outstanding(), kdsim::HandedOut{});
    // Stops the loop if every open keeps being refused something.
    ASSERT_LT(n, 5000U);
  }
  // Guards against an empty pass: if the failures had no effect, the loop would end at n = 1 with
  // 0 failures.
  EXPECT_GT(failures, 10);
}

// The user function that an INI section calls in the middle of an open.
std::function<void(DeviceHandle*)> duringOpen;
// The driver takes a plain function pointer, so this one forwards to whatever the test has put in
// duringOpen. The lambdas there refer to locals of their test and must not run after it.
void KD_CDECL DuringOpen(DeviceHandle* handle) { duringOpen(handle); }

// What a handle without board data or without hardware does with a command: nothing harmful.
void ExpectHarmless(DeviceHandle* handle, const Driver& driver, const std::string& line) {
  std::string text = line;
  EXPORT(driver, kdInterpretString)(handle, text.data());
  const Error error{handle->errorCode, handle->errorText ? handle->errorText : ""};
  // Cleared so that the next command on this handle is judged by its own error only.
  handle->errorCode = 0;
  if (error.code == 34) {
    // The tail is 26 characters long, so a size above 26 means that a command name stands in front
    // of it, as in "SingleSnap - register base undefined".
    EXPECT_TRUE(error.text.ends_with(kBoardBaseUndefined) && error.text.size() > 26)
        << line << ": " << error;
  }
  // The one flag that a command may raise here: an illegal colour mode, which is checked even
  // before there is hardware to apply it to.
  const bool illegalColourMode =
      line.starts_with("SELCOLORMODE") && error.code == (KD_ERROR_FLAG_STATE | 20);
  if (!illegalColourMode) {
    // Plain codes such as 25 or 34 lie within the mask and pass. Any bit outside it is a flag and
    // fails.
    EXPECT_EQ(error.code & ~KD_ERROR_CODE_MASK, 0) << line << ": " << error;
  }
}

// Each named command once, with arguments that fit its signature.
std::vector<std::string> EveryCommandLine() {
  std::vector<std::string> lines;
  for (const std::string name : kSlotNames) {
    const std::string word = name.substr(0, name.find(' '));
    // Slots without a name cannot be called by a command line. INITBOARD and CLOSEBOARD are left
    // out because they set up or take down the board that the other lines are run against.
    if (word.empty() || word == "INITBOARD" || word == "CLOSEBOARD") continue;
    std::string line = word;
    const size_t at = name.find('@');
    for (const char letter : at == std::string::npos ? "" : name.substr(at + 1)) {
      line += letter == 'S' ? " x" : letter == 'F' ? " 1.5" : letter == 'L' ? " 0L" : " 1";
    }
    lines.push_back(line);
  }
  return lines;
}

TEST_P(EveryDriver, NoCommandHarmsAHandleWhoseOpenFailed) {
  const Driver& driver = Start(GetParam());
  // The unknown command ends the open with 41, before there is board data, but the handle and its
  // block remain.
  const Device device = driver.Open({"NOSUCHCOMMAND"});
  EXPECT_EQ(device.OpenResult(), 41);
  ASSERT_EQ(+device->block->boardData, nullptr);
  // Takes away the open's own error, so that the first command starts from a clear error word.
  device.TakeError();
  for (const std::string& line : EveryCommandLine()) ExpectHarmless(device.Handle(), driver, line);
  ExpectHarmless(device.Handle(), driver, "INITBOARD");

  // The unnamed slots, with arguments that a host may pass.
  const Device& d = device;
  AcquireDef definition{};
  BoardInfoRecord record{};
  std::array<uint16_t, 64> values{};
  std::array<uint32_t, 8> sequence{0, 0, 0x1000, 0, 0x2000, 0};
  const KdPoint points[] = {{0, 0}, {1, 1}};
  const auto list = reinterpret_cast<const KdSequenceList*>(sequence.data());
  // These calls go straight to the slots, past the interpreter and its argument check. Their
  // results are ignored; apart from returning, they must only leave no flag in the error word.
  CALL(d, WriteLUTEntries, 0, 0, 16, values.data());
  CALL(d, ReadLUTEntries, 0, 0, 16, values.data());
  CALL(d, ReadPixelList, 0, points, 2, 1, values.data());
  CALL(d, WritePixelList, 0, points, 2, 1, values.data());
  CALL(d, ReadRow, 0, 0, 0, 16, 1, values.data());
  CALL(d, WriteRow, 0, 0, 0, 16, 1, values.data());
  CALL(d, ReadCol, 0, 0, 0, 16, 1, values.data());
  CALL(d, WriteCol, 0, 0, 0, 16, 1, values.data());
  CALL(d, ReadLine, 0, 0, 0, 7, 7, 1, values.data());
  CALL(d, WriteLine, 0, 0, 0, 7, 7, 1, values.data());
  CALL(d, ReadBlock, 0, 0, 0, 4, 4, 1, values.data());
  CALL(d, WriteBlock, 0, 0, 0, 4, 4, 1, values.data());
  // The row address is passed on unchecked, so ReleaseRowAdr has to put up with whatever GetRowAdr
  // gives without a board.
  uint8_t* row = CALL(d, GetRowAdr, 0, 0);
  CALL(d, ReleaseRowAdr, 0, 0, row);
  CALL(d, CopyImageTo, d.Handle());
  CALL(d, ReadEEPROM, 0, 16, values.data());
  CALL(d, ReadBoardInfoRecord, &record);
  CALL(d, SetIntrCallback, 0, 0);
  CALL(d, GetAcquireDef, &definition);
  CALL(d, SetAcquireDef, &definition);
  CALL(d, GetBankDefPtr, 0);
  CALL(d, WaitForIntr, 0, 0);
  CALL(d, RequestSnapEvent, nullptr);
  CALL(d, CaptureSequence, 2, list);
  CALL(d, StartSequenceCapture, 2, list, nullptr);
  EXPECT_EQ(+d->errorCode & ~KD_ERROR_CODE_MASK, 0);
}

TEST_P(EveryDriver, ACommandAheadOfInitBoardThatNeedsTheHardwareSaysSo) {
  const Driver& driver = Start(GetParam());
  EXPORT(driver, kdAddUserFunction)("DURINGOPEN", reinterpret_cast<KdHandler>(DuringOpen));
  std::vector<Error> errors;
  // Runs inside driver.Open() below, so the errors are collected here and compared once the open
  // is over.
  duringOpen = [&](DeviceHandle* handle) {
    for (const char* line : {"SINGLESNAP 1", "READREGISTERWORD 0", "WRITEEEPROM 128 1 x"}) {
      std::string text = line;
      EXPORT(driver, kdInterpretString)(handle, text.data());
      errors.push_back({handle->errorCode, handle->errorText});
      // Without this reset, a code could be carried over into the entry of the next command.
      handle->errorCode = 0;
    }
    for (const std::string& line : EveryCommandLine()) ExpectHarmless(handle, driver, line);
  };
  const Device device = driver.Open({"DURINGOPEN"});
  // The texts name the function in mixed case, not the upper-case word that was typed.
  EXPECT_THAT(errors, ::testing::ElementsAre(
                          Error{34, "SingleSnap" + std::string(kBoardBaseUndefined)},
                          Error{34, "ReadRegisterWord" + std::string(kBoardBaseUndefined)},
                          Error{34, "WriteEEPROM" + std::string(kBoardBaseUndefined)}));
}

TEST_F(CoreTest, TheOptionFunctionsSetTheDriversOptions) {
  Start(BoardType::Zeta);
  // Byte 1 of this configuration dword is the latency timer. It is read before the open, because
  // the section's LogPCILatency logs the value from before INITBOARD changes it.
  const std::string latency = std::to_string(kdsim::Inspect().pciConfig[3] >> 8 & 0xFF);
  const Device device =
      Open(BoardType::Zeta, {kLogToFile, "SetPCILatency -1 -1 64", "DisableChecks 0x11",
                             "LogPCILatency 1 4", "BoardRevision 1.5", "displaysize 2048"});
  EXPECT_THAT(Log(), ::testing::HasSubstr("SetPCILatency * undefined PCI device\n"
                                          "= DisableChecks($0011)\n"
                                          "LogPCILatency(1,4) = " +
                                          latency + "\n"));
  EXPECT_THAT(Log(), ::testing::HasSubstr("Use Default Revision 1.500000\n"));
  // The display window is four times the size that the option gives.
  EXPECT_EQ(+device->accessSize[KD_ACCESS_DISPLAY], 4 * 2048U * 1024);
  // INITBOARD gives its own board a latency of 200.
  EXPECT_EQ(kdsim::Inspect().pciConfig[3] >> 8 & 0xFF, 200U);
  EXPECT_EQ(device.Run("SetPCILatency 1 4 48"), kOk);
  EXPECT_EQ(device.Run("LogPCILatency 1 4"), kOk);
  // The signature asks for a float: 1.5 was accepted in the section, but a hexadecimal number is
  // refused with code 25.
  EXPECT_EQ(device.Run("BoardRevision 0x2"), (Error{25,
                                                    "in function: BOARDREVISION argument #1 "
                                                    "(0x2) should be BOARDREVISION @F"}));
  // The old value of 200 is the one from INITBOARD, which shows that the command reads the
  // register before it writes 48.
  EXPECT_THAT(Log(), ::testing::HasSubstr("SetPCILatency(1,4,48), old latency = 200\n"
                                          "LogPCILatency(1,4) = 48\n"));
  EXPECT_EQ(kdsim::Inspect().pciConfig[3] >> 8 & 0xFF, 48U);

  // Without the layer's context, configuration space is out of reach, as for a bus where nothing
  // answers: reads give all ones, and writes go nowhere.
  kdsim::SetFaults({.noContext = true});
  // After INITBOARD, -1 -1 is no longer undefined: the second line is logged as device 1,4, just
  // like the first. All ones in the latency byte read as 255.
  for (const char* line : {"SetPCILatency 1 4 20", "SetPCILatency -1 -1 20", "LogPCILatency 1 4"}) {
    EXPECT_EQ(device.Run(line), kOk);
  }
  kdsim::SetFaults({});
  EXPECT_THAT(Log(), ::testing::HasSubstr("SetPCILatency(1,4,20), old latency = 255\n"
                                          "SetPCILatency(1,4,20), old latency = 255\n"
                                          "LogPCILatency(1,4) = 255\n"));
  // Still 48, so neither attempt to write 20 reached the register.
  EXPECT_EQ(kdsim::Inspect().pciConfig[3] >> 8 & 0xFF, 48U);
}

#ifdef _WIN32
// Apart from lastHandle, the defaults are values that the checks below reject, so a reading that
// never took place cannot pass.
struct SharedView {
  bool shared = false;
  uint32_t size = 0;
  int32_t initInProgress = -1;
  uint32_t lastHandle = 0;
  bool duplicated = true;
};

// Starts the helper program, waits for it to end and requires exit code 0. The helper leaves its
// five values in SHARED.TXT, and they must be extracted in the order in which it writes them.
SharedView ReadElsewhere(const Driver& driver) {
  const std::string program = (BinFolder() / "read_shared_section.exe").string();
  EXPECT_EQ(
      _spawnl(_P_WAIT, program.c_str(), "read_shared_section", driver.Name().c_str(), nullptr), 0);
  SharedView view;
  std::istringstream(ReadText("SHARED.TXT")) >> view.shared >> view.size >> view.initInProgress >>
      view.lastHandle >> view.duplicated;
  return view;
}

// The shared section is read as a 32-bit handle value, so the address is reduced to the same width
// before they are compared.
uint32_t AddressOf(const DeviceHandle* handle) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

TEST_P(EveryDriver, ASecondProcessSeesTheSharedSection) {
  const Driver& driver = Start(GetParam());
  SharedView view = ReadElsewhere(driver);
  EXPECT_TRUE(view.shared);
  EXPECT_GE(view.size, 2060U);
  EXPECT_EQ(view.initInProgress, 0);
  EXPECT_EQ(view.lastHandle, 0U);

  SharedView duringTheOpen;
  EXPORT(driver, kdAddUserFunction)("DURINGOPEN", reinterpret_cast<KdHandler>(DuringOpen));
  // The reading is taken while this process is still inside its open, the only time at which the
  // flag can be seen as 1.
  duringOpen = [&](DeviceHandle* /*handle*/) { duringTheOpen = ReadElsewhere(driver); };
  const Device device = driver.Open({"DURINGOPEN"});
  EXPECT_EQ(duringTheOpen.initInProgress, 1);
  view = ReadElsewhere(driver);
  EXPECT_EQ(view.initInProgress, 0);
  EXPECT_EQ(view.lastHandle, AddressOf(device.Handle()));
  EXPECT_FALSE(view.duplicated) << "the address means nothing in another process";

  // An open that fails before INITBOARD has read the board record does not leave the other
  // processes waiting.
  for (const auto& [line, code] : {std::pair{"NOSUCHCOMMAND", 41}, std::pair{"SELBOARD 5", 15}}) {
    // Back to -1, or the reading from an earlier open could pass for this one.
    duringTheOpen = {};
    const Device failed = driver.Open({"DURINGOPEN", line});
    EXPECT_EQ(failed.OpenResult(), code);
    EXPECT_EQ(duringTheOpen.initInProgress, 1);
    view = ReadElsewhere(driver);
    EXPECT_EQ(view.initInProgress, 0) << line;
    // A failed open still returns a handle, and that handle is recorded as the last one.
    EXPECT_EQ(view.lastHandle, AddressOf(failed.Handle()));
  }
}
#endif

}  // namespace
}  // namespace kdtest
