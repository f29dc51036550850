// A host that knows only the binary interface: export names, ordinals and calling conventions, and
// the handle and board block at their byte offsets.
#include <algorithm>
#include <cstring>
#include <map>

#include "tests/driver/core/core_test.h"

namespace kdtest {
namespace {

// What a raw call shows from outside: how far the callee moved the stack pointer, and what it left
// in eax.
struct Outcome {
  uint32_t removed;  // bytes of arguments: all of them for the standard Windows convention
  uint32_t result;
};

// Calls `function` with `words` on the stack, the first one lowest.
Outcome CallWithWords(void* function, std::vector<uint32_t> words) {
  // The padding words are zero and lie above the real arguments. A callee that removes its own
  // arguments leaves them behind, so they do not count as removed.
  words.resize((words.size() + 3) / 4 * 4);  // keeps the stack aligned to 16 bytes at the call
  const uint32_t bytes = static_cast<uint32_t>(4 * words.size());
  // This variable shares edx with the assembly in both directions: it goes in as the address of
  // the words and comes out as the function's result.
  auto result = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(words.data()));
  uint32_t removed = 0;
  // The caller's stack pointer is saved in an aligned 16-byte block whose base stays in esi, a
  // register the callee must preserve. The words are pushed last to first. After the call, esp -
  // esi + bytes is what the callee removed: with 16 bytes pushed, a caller-cleaned function leaves
  // esp at esi - 16 and gives 0, and one that removes all four words gives 16. Restoring esp from
  // esi makes the sequence work for either convention.
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "andl $-16, %%esp\n\t"
      "pushl %%esi\n\t"
      "subl $12, %%esp\n\t"
      "movl %%esp, %%esi\n\t"
      "movl %%edi, %%ecx\n\t"
      "1:\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "subl $4, %%ecx\n\t"
      "pushl (%%edx, %%ecx)\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "call *%%ebx\n\t"
      "movl %%eax, %%edx\n\t"
      "movl %%esp, %%eax\n\t"
      "subl %%esi, %%eax\n\t"
      "addl %%edi, %%eax\n\t"
      "movl %%esi, %%esp\n\t"
      "movl 12(%%esp), %%esp\n\t"
      : "=a"(removed), "+d"(result)
      : "b"(function), "D"(bytes)
      : "ecx", "esi", "memory", "cc");
  return {removed, result};
}

// Narrows a pointer to one stack word. Nothing is lost as long as pointers have 32 bits, which the
// assembly above requires anyway.
uint32_t Word(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// One row per exported function. The ordinals differ between the drivers for some names:
// kdGetBoardInfo is 17 in ZETA and DX but 103 in LX.
struct Export {
  const char* name;
  int ordinal;  // of ZETA and DX
  int lxOrdinal;
  // Four for each argument the function removes itself. Zero means that it takes none or that the
  // caller cleans up.
  int argumentBytes;
};

constexpr Export kCommonExports[] = {
    {"kdOpenDevice", 1, 1, 16},           {"kdCloseDevice", 2, 2, 4},
    {"kdDuplicateDeviceHandle", 3, 3, 4}, {"kdAddUserFunction", 11, 11, 8},
    {"kdDelAllUserFunctions", 12, 12, 0}, {"kdInterpreter", 13, 13, 20},
    {"kdSetErrString", 14, 14, 8},        {"kdInterpretString", 15, 15, 8},
    {"kdGetIniFilename", 16, 16, 4},      {"kdGetBoardInfo", 17, 103, 8},
    {"kdSelBoard", 18, 104, 8},
};

#ifdef _WIN32
// The standard Windows decoration for this convention: a leading underscore, and the 12 argument
// bytes after the at sign.
constexpr const char* kLibInit = "_kdLibInit@12";
#else
constexpr const char* kLibInit = "kdLibInit";
#endif

// Safe arguments, and what they give.
std::vector<uint32_t> ArgumentsOf(const std::string& name, int& error, BoardInfoRecord& record) {
  if (name == "kdOpenDevice") {
    // Passing an initialisation function keeps the driver's own from running, so the open does not
    // depend on an INI file or a section.
    return {0, 0, Word(&error), Word(reinterpret_cast<void*>(InitialiseNothing))};
  }
  if (name == "kdGetBoardInfo") return {77, Word(&record)};
  if (name == "kdsInitialiseMultiBuffer") return {0, 0, 0, 0};
  const std::map<std::string, size_t> counts = {{"kdCloseDevice", 1},
                                                {"kdDuplicateDeviceHandle", 1},
                                                {"kdAddUserFunction", 2},
                                                {"kdDelAllUserFunctions", 0},
                                                {"kdInterpreter", 5},
                                                {"kdSetErrString", 2},
                                                {"kdInterpretString", 2},
                                                {"kdGetIniFilename", 1},
                                                {"kdSelBoard", 2},
                                                {kLibInit, 3},
                                                {"kdsTerminateMultiBuffer", 1},
                                                {"kdsMultiBufferIsr", 2}};
  // Every other function gets zeros, one word per argument. A name that is missing from the table
  // makes at() throw, so a new export needs an entry here too.
  return std::vector<uint32_t>(counts.at(name), 0);
}

TEST_P(EveryDriver, EachExportTakesItsArgumentsOffTheStackAsItsConventionSays) {
  const Driver& driver = Start(GetParam());
  std::vector<Export> exports(std::begin(kCommonExports), std::end(kCommonExports));
  // The ordinals given here and for the LX functions below are not looked at in this test. Just
  // the name and the argument bytes matter.
  exports.push_back({kLibInit, 5, 5, 12});
  if (GetParam() == BoardType::Lx) {
    for (const char* name :
         {"kdsTerminateMultiBuffer", "kdsInitialiseMultiBuffer", "kdsMultiBufferIsr"}) {
      exports.push_back({name, 0, 0, 0});  // the caller removes their arguments
    }
  }
  for (const Export& entry : exports) {
    SCOPED_TRACE(entry.name);
    // Starts at a value that differs from success, so the 0 expected below must have been written
    // by kdOpenDevice.
    int error = -1;
    BoardInfoRecord record{};
    void* function = driver.Export<void>(entry.name);
    const auto [removed, result] = CallWithWords(function, ArgumentsOf(entry.name, error, record));
    // Checked for every export, whatever it returns. A wrong convention would show as 0 in place
    // of the full size, or the other way round.
    EXPECT_EQ(removed, static_cast<uint32_t>(entry.argumentBytes));
    const std::string name = entry.name;
    if (name == "kdOpenDevice") {
      EXPECT_EQ(error, 0);
      ASSERT_NE(result, 0U);
      // Recorded as the last handle: a null source means it, until it is closed.
      DeviceHandle* duplicate = EXPORT(driver, kdDuplicateDeviceHandle)(nullptr);
      ASSERT_NE(duplicate, nullptr);
      EXPECT_EQ(+duplicate->block, +reinterpret_cast<DeviceHandle*>(result)->block);
      EXPECT_EQ(EXPORT(driver, kdCloseDevice)(duplicate), 0);
      // Both handles are closed before the loop goes on. kdDuplicateDeviceHandle comes later in
      // the list with a null source, and it returns 0 because no last handle is left by then.
      EXPECT_EQ(EXPORT(driver, kdCloseDevice)(reinterpret_cast<DeviceHandle*>(result)), 0);
    }
    const std::map<std::string, uint32_t> results = {
        {"kdCloseDevice", 20},          {"kdDuplicateDeviceHandle", 0},  {kLibInit, 20},
        {"kdAddUserFunction", 0},       {"kdDelAllUserFunctions", 0},    {"kdInterpretString", 0},
        {"kdsTerminateMultiBuffer", 0}, {"kdsInitialiseMultiBuffer", 0}, {"kdsMultiBufferIsr", 0}};
    // kdInterpreter, kdSetErrString and kdSelBoard match none of these branches; for them the
    // stack check above is the whole test.
    if (results.contains(name)) {
      EXPECT_EQ(result, results.at(name));
    } else if (name == "kdGetIniFilename") {
      EXPECT_STREQ(reinterpret_cast<const char*>(result), "");
    } else if (name == "kdGetBoardInfo") {
      EXPECT_LE(static_cast<int32_t>(result), 0);
    }
  }
  EXPECT_EQ(LiveAllocations(), 0U);
}

#ifdef _WIN32
TEST_P(EveryDriver, TheExportsHaveTheirNamesAndOrdinals) {
  const Driver& driver = Start(GetParam());
  const bool lx = GetParam() == BoardType::Lx;
  std::vector<std::pair<std::string, int>> exports;
  for (const Export& entry : kCommonExports) {
    exports.emplace_back(entry.name, lx ? entry.lxOrdinal : entry.ordinal);
  }
  // Each driver has an initialisation name of its own at ordinal 4, next to the common one at 5.
  const char* alias = GetParam() == BoardType::Zeta ? "pcizetaLibInit"
                      : lx                          ? "pcilxLibInit"
                                                    : "pcidxLibInit";
  exports.emplace_back(alias, 4);
  exports.emplace_back("_kdLibInit@12", 5);
  if (lx) {
    exports.emplace_back("kdsTerminateMultiBuffer", 100);
    exports.emplace_back("kdsInitialiseMultiBuffer", 101);
    exports.emplace_back("kdsMultiBufferIsr", 102);
  }
  for (const auto& [name, ordinal] : exports) {
    void* byName = FindExport(driver.Module(), name.c_str());
    EXPECT_NE(byName, nullptr) << name;
    // Comparing the two addresses proves that name and ordinal lead to the same function, not
    // merely that both exist.
    EXPECT_EQ(FindOrdinal(driver.Module(), ordinal), byName) << name;
  }
  EXPECT_EQ(FindExport(driver.Module(), "pcizetaLibInit") != nullptr,
            GetParam() == BoardType::Zeta);
  EXPECT_EQ(FindExport(driver.Module(), "kdsMultiBufferIsr") != nullptr, lx);
  EXPECT_EQ(FindExport(driver.Module(), "kdLibInit"), nullptr) << "only under its two names";
}
#endif

// Reads a field of `width` bytes at a byte offset, as a host that has no header would.
uint32_t At(const void* record, size_t offset, size_t width) {
  uint32_t value = 0;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, width);
  return value;
}
const uint8_t* PointerAt(const void* record, size_t offset) {
  return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(At(record, offset, 4)));
}
bool ZeroBytes(const void* record, size_t offset, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(record) + offset;
  return std::all_of(bytes, bytes + count, [](uint8_t byte) { return byte == 0; });
}

// The two sizes expected in a look-up table record of the board block.
struct Lut {
  uint32_t entries;
  uint32_t levels;
};

TEST_P(EveryDriver, TheHandleAndItsBoardBlockLieAtTheirOffsets) {
  const BoardType board = GetParam();
  const Device device = Start(board).Open();
  const DeviceHandle* handle = device.Handle();

  EXPECT_EQ(At(handle, 104, 2), 1038U);
  EXPECT_EQ(At(handle, 144, 2), 0U);
  // The text pointer must lead to an empty string and not be null, so that a host can print it
  // without checking.
  const uint8_t* text = PointerAt(handle, 128);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text[0], 0);
  for (const auto& [offset, count] : std::initializer_list<std::pair<size_t, size_t>>{
           {4, 22}, {92, 12}, {106, 22}, {140, 4}, {1034, 4}}) {
    EXPECT_TRUE(ZeroBytes(handle, offset, count)) << offset;
  }
  // The four words that SETAOI writes: the origin starts at 0, 0 and the size at 4095 by 4095. The
  // origin is read here as one 32-bit field.
  EXPECT_EQ(At(handle, 132, 4), 0U);
  EXPECT_EQ(At(handle, 136, 2), 4095U);
  EXPECT_EQ(At(handle, 138, 2), 4095U);
  // The capture buffer, the display window and the registers, after INITBOARD.
  for (const size_t array : {26, 42, 58}) {
    EXPECT_NE(At(handle, array, 4), 0U) << array;
    EXPECT_NE(At(handle, array + 4, 4), 0U) << array;
  }
  EXPECT_NE(At(handle, 58 + 8, 4), 0U);
  // Slot 2 has no handler in any driver; slot 0 is CLOSEBOARD.
  EXPECT_EQ(At(handle, 146, 4), At(handle, 150 + 4 * 2, 4));
  EXPECT_NE(At(handle, 150, 4), At(handle, 146, 4));

  const uint8_t* block = PointerAt(handle, 0);
  ASSERT_NE(block, nullptr);
  // Index into the three-element arrays below, in the order ZETA, LX, DX.
  const int model = board == BoardType::Zeta ? 0 : board == BoardType::Lx ? 1 : 2;
  EXPECT_EQ(At(block, 0, 1), 16U);
  EXPECT_EQ(At(block, 1, 1), (std::array{0x80U, 0x70U, 0x60U}[model]));
  EXPECT_STREQ(reinterpret_cast<const char*>(PointerAt(block, 2)),
               (std::array{"TessrZETA", "TessrLX", "TessrDX"}[model]));
  const std::pair<size_t, uint32_t> words[] = {{6, 4095},    {8, 4095}, {10, 4095}, {12, 4095},
                                               {14, 0xFFFF}, {16, 0},   {18, 4095}, {20, 1},
                                               {24, 1},      {26, 0}};
  for (const auto& [offset, value] : words) EXPECT_EQ(At(block, offset, 2), value) << offset;
  EXPECT_EQ(At(block, 40, 2), (std::array{8U, 0U, 0U}[model]));
  // The reference count. It is 1 after the open and becomes 2 once the handle is duplicated below.
  EXPECT_EQ(At(block, 42, 4), 1U);
  EXPECT_EQ(At(block, 46, 4), 0U);
  EXPECT_NE(At(block, 50, 4), 0U);
  EXPECT_TRUE(ZeroBytes(block, 30, 10));
  EXPECT_TRUE(ZeroBytes(block, 246, 8));
  // Sixteen records of 12 bytes start at 54: entries, levels, and a field that is nonzero where
  // the board has tables. Record 15 begins at 54 + 180 = 234 and ends at 246, where the zero bytes
  // checked above begin.
  for (uint32_t lut = 0; lut < 16; ++lut) {
    Lut wanted = board == BoardType::Dx ? Lut{0, 0} : Lut{256, 256};
    if (board == BoardType::Zeta && lut == 3) wanted = {0x8000, 256};
    if (board == BoardType::Zeta && lut == 15) wanted = {0x8000, 0x8000};
    EXPECT_EQ(At(block, 54 + 12 * lut, 4), wanted.entries) << lut;
    EXPECT_EQ(At(block, 58 + 12 * lut, 4), wanted.levels) << lut;
    EXPECT_EQ(At(block, 62 + 12 * lut, 4) != 0, board != BoardType::Dx) << lut;
  }

  const Device duplicate = device.Duplicate();
  EXPECT_EQ(At(block, 42, 4), 2U);
  // A duplicate is a second handle on the same board block, not a copy of the block.
  EXPECT_EQ(PointerAt(duplicate.Handle(), 0), block);
  EXPECT_EQ(At(duplicate.Handle(), 4, 4), 0U);
}

// A slot counts as implemented when it differs from the handle's default handler. The numbers come
// out in ascending order, so lists compared with them must be sorted.
std::vector<size_t> ImplementedSlots(const Device& device) {
  std::vector<size_t> slots;
  for (size_t slot = 0; slot < KD_SLOT_COUNT; ++slot) {
    if (device->slots[slot] != device->defaultSlot) slots.push_back(slot);
  }
  return slots;
}

TEST_P(EveryDriver, EachDriverFillsTheSlotsOfItsBoard) {
  const BoardType board = GetParam();
  const Device device = Start(board).Open();
  // clang-format off
  const std::vector<size_t> common = {
      0, 1, 3, 5, 10, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 29, 30, 31, 32, 33, 34, 35, 36,
      37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 48, 49, 53, 54, 55, 56, 59, 60, 67, 68, 70, 71, 77,
      79, 80, 82, 83, 85, 86, 89, 91, 98, 108, 112, 116, 120, 187};
  const std::vector<size_t> digitizers = {
      7, 8, 9, 27, 28, 50, 52, 57, 58, 76, 81, 87, 88, 99, 109, 113, 130};
  // clang-format on
  std::vector<size_t> wanted = common;
  if (board == BoardType::Dx) {
    wanted.insert(wanted.end(), {7, 15, 131});
  } else {
    wanted.insert(wanted.end(), digitizers.begin(), digitizers.end());
    if (board == BoardType::Zeta) wanted.push_back(100);
    if (board == BoardType::Lx) wanted.insert(wanted.end(), {114, 115});
  }
  // The extra slots were appended at the end, while ImplementedSlots reports them in ascending
  // order.
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(ImplementedSlots(device), wanted);
}

// Before any initialisation a handle has the framework's board-independent commands, and no more:
// the look-up-table generators, the area of interest, the pixel, row, column, line and block
// transfers, the image files, the row address, the copy, INTERPRETINI and the board record.
TEST_P(EveryDriver, AnOpenAloneInstallsOnlyTheBoardIndependentCommands) {
  const Device device = Start(GetParam()).OpenWith(nullptr, nullptr, InitialiseNothing);
  const std::vector<size_t> defaults = {19, 20, 21, 22, 23, 24, 25, 29, 32, 33, 34, 35,
                                        36, 37, 38, 39, 40, 41, 42, 43, 44, 46, 48, 59};
  EXPECT_EQ(ImplementedSlots(device), defaults);
}

TEST_P(EveryDriver, AfterAnAbortedInitBoardOnlyCloseBoardIsLeft) {
  // The machine has one board, so there is no board 5.
  const Device device = Start(GetParam()).Open({"SELBOARD 5"});
  EXPECT_EQ(device.OpenResult(), 15);
  // The stored code is the open result with bit 15 set: 0x8000 + 15 = 0x800F.
  EXPECT_EQ(device.TakeError().code, 0x800F);
  EXPECT_EQ(ImplementedSlots(device), std::vector<size_t>{0});
  // SETAOI and WRITELUTLIN work without any initialisation, yet here they fail as well. The abort
  // therefore takes away even the board-independent commands.
  for (const char* line : {"INITBOARD", "SETAOI 0 0 1 1", "WRITELUTLIN 0", "SINGLESNAP 0"}) {
    EXPECT_EQ(device.Run(line), (Error{50, ""})) << line;
  }
}

// Slots are reached through the table at offset 150; each is called with the handle and its
// argument words, and the caller removes them.
TEST_P(EveryDriver, AHostDrivesTheBoardThroughTheSlotsAtTheirOffsets) {
  const Device device = Start(GetParam()).Open();
  DeviceHandle* handle = device.Handle();
  const auto slot = [&](size_t number) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(At(handle, 150 + 4 * number, 4)));
  };
  // SETAOI 10 20 300 200, with the upper halves of the words left as a host may leave them.
  EXPECT_EQ(
      CallWithWords(slot(29), {Word(handle), 0xABCD000A, 0x00010014, 300, 0xFFFF00C8}).removed, 0U);
  EXPECT_EQ(At(handle, 132, 2), 10U);
  EXPECT_EQ(At(handle, 134, 2), 20U);
  EXPECT_EQ(At(handle, 136, 2), 300U);
  EXPECT_EQ(At(handle, 138, 2), 200U);
  EXPECT_EQ(device.TakeError(), kOk);

  // Slot 116 hands out the board parameters.
  int32_t value = 0;
  const char* name = "Banks";
  const char* subName = "max";
  using Param = int32_t(KD_CDECL*)(DeviceHandle*, const char*, const char*, uint32_t, void*);
  // The sub-name is in lower case on purpose, as the lookup ignores case. The return value 1
  // reports success and the parameter itself arrives through the pointer.
  EXPECT_EQ(reinterpret_cast<Param>(slot(116))(handle, name, subName, 0, &value), 1);
  EXPECT_EQ(value, 49);

  // The text interface reaches the same slots.
  EXPECT_EQ(device.Run("SETAOI 1 2 3 4"), kOk);
  EXPECT_EQ(At(handle, 136, 2), 3U);
}

struct InitCall {
  DeviceHandle* handle;
  const char* iniFile;
  const char* const* section;
};
// The driver calls back through a plain function pointer that carries no context, so the calls
// seen and the outcome wanted are kept in globals. Tests that use them must reset them first.
std::vector<InitCall> initCalls;
int initResult = 0;
uint16_t initError = 0;

int KD_STDCALL OwnInitialisation(DeviceHandle* handle, const char* iniFile,
                                 const char* const* section) {
  initCalls.push_back({handle, iniFile, section});
  handle->errorCode = initError;
  return initResult;
}

TEST_F(CoreTest, AHostsOwnInitialisationRunsInPlaceOfTheDriversOwn) {
  const Driver& driver = Start(BoardType::Zeta);
  const char* const section[] = {"[MINE]", nullptr};
  // Pairs of error code and return value: plain success, a nonzero return without an error, and an
  // error whose code differs from the return value.
  const std::pair<uint16_t, int> outcomes[] = {{0, 0}, {0, 7}, {0x8000 | 41, 3}};
  for (const auto& [error, result] : outcomes) {
    initCalls.clear();
    initError = error;
    initResult = result;
    const Device device = driver.OpenWith("MY.INI", section, OwnInitialisation);
    ASSERT_EQ(initCalls.size(), 1U);
    EXPECT_EQ(initCalls[0].handle, device.Handle());
    EXPECT_STREQ(initCalls[0].iniFile, "MY.INI");
    EXPECT_EQ(initCalls[0].section, section);
    // An error code takes precedence over the returned value and is reported without bit 15, so
    // 0x8000 | 41 with a return of 3 gives 41. Without an error the 7 comes through unchanged.
    EXPECT_EQ(device.OpenResult(), error ? 41 : result);
    EXPECT_EQ(+device->errorCode, error);
    EXPECT_EQ(+device->block->refCount, 1);
    // Board data stays null because the driver's own initialisation did not run. The handle is
    // still open with one reference, even after the failing outcome.
    EXPECT_EQ(+device->block->boardData, nullptr);
  }

  initError = 0;
  initResult = 0;
  const Device device = driver.OpenWith(nullptr, nullptr, OwnInitialisation);
  EXPECT_EQ(device.Run("SINGLESNAP 0"), (Error{50, ""}));
  EXPECT_EQ(device.Run("CLOSEBOARD"), (Error{50, ""}));
  // WRITELUTLIN's default goes on through the slot of WRITELUTSTRETCH.
  device->slots[KD_SLOT_WriteLUTStretch] = Recorder();
  EXPECT_EQ(device.Run("WRITELUTLIN 2"), kOk);
  ASSERT_EQ(Calls().size(), 1U);
  EXPECT_EQ(Calls()[0].words[0], 2U);
  // SETAOI has a default handler, so whatever it reports without a board, it is not the error 50
  // of a missing command.
  EXPECT_NE(device.Run("SETAOI 0 0 8 8").code, 50);
}

// The usual case: a host's function that does a little more than the driver's own.
KdInitFunction driversInitialisation = nullptr;
int KD_STDCALL WrappedInitialisation(DeviceHandle* handle, const char* iniFile,
                                     const char* const* section) {
  // Runs the driver's initialisation with the same arguments and passes its result on, so the open
  // sees the outcome it would have had without the wrapper.
  const int result = driversInitialisation(handle, iniFile, section);
  initCalls.push_back({handle, iniFile, section});
  return result;
}

TEST_P(EveryDriver, AHostsInitialisationCanCallTheDriversOwn) {
  const Driver& driver = Start(GetParam());
  // Must be fetched before the open, because WrappedInitialisation calls through this pointer
  // while the open is running.
  driversInitialisation = driver.Export<std::remove_pointer_t<KdInitFunction>>(kLibInit);
  initCalls.clear();
  const char* const section[] = {driver.Section().c_str(), "SETAOI 0 0 64 32", nullptr};
  const Device device = driver.OpenWith(nullptr, section, WrappedInitialisation);
  EXPECT_EQ(device.OpenResult(), 0);
  EXPECT_EQ(initCalls.size(), 1U);
  // The width 64 comes from the SETAOI line in the section, so the driver's initialisation did
  // receive the host's section through the wrapper.
  EXPECT_EQ(+device->aoiWidth, 64);
  EXPECT_EQ(device.HandBack(), kOk);
  EXPECT_EQ(device.Run("SINGLESNAP 1"), kOk);
}

}  // namespace
}  // namespace kdtest
