#include "tests/fuzz/harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>

#include "driver/digitizer/device_info.h"
#include "driver/framework/base/text.h"
#include "driver/framework/commands/command_names.h"
#include "driver/framework/commands/tokens.h"
#include "tests/support/allocations.h"
#include "tests/support/scratch.h"
#include "tests/support/zeta_tables.h"

namespace kdfuzz {
namespace {

// The same rule as the interpreter's: the first name that begins with the word, in capitals.
std::optional<size_t> SlotOf(std::string_view upper) {
  if (upper.empty()) return std::nullopt;
  // Through the array's own pointer: its checked index costs a call a name in the fuzzing build.
  const char* const* names = kd::kCommandNames.data();
  for (size_t slot = 0; names[slot]; ++slot) {
    // Most names differ in their first letter.
    if (names[slot][0] != upper[0]) continue;
    const std::string_view name = names[slot];
    if (name.starts_with(upper) && name != kd::kUnnamed) return slot;
  }
  return std::nullopt;
}

// Whether a string argument, by the typed format behind the command word, names a path.
bool LeavesTheFolder(std::string_view name, std::span<char*> tokens) {
  const size_t format = name.find('@');
  if (format == std::string_view::npos) return false;
  for (size_t i = 1; format + i < name.size() && i < tokens.size(); ++i) {
    if (name[format + i] == 'S' && std::strpbrk(tokens[i], "/\\:")) return true;
  }
  return false;
}

// A line as the interpreter splits it: the command word, in capitals, and its arguments, without
// a comment and without a trailing flag word.
class SplitLine {
 public:
  explicit SplitLine(std::string_view line) : line_(line) {
    if (char* comment = std::strpbrk(line_.data(), ";#*,/\n\r")) *comment = '\0';
    tokens_ = kd::TokenizeLine(line_.data(), storage_);
    if (!tokens_.empty() && std::strchr(tokens_.back(), '%')) {
      tokens_ = tokens_.first(tokens_.size() - 1);
    }
    if (tokens_.empty()) return;
    kd::MakeUpper(tokens_[0]);
    slot_ = SlotOf(tokens_[0]);
  }
  SplitLine(const SplitLine&) = delete;
  SplitLine& operator=(const SplitLine&) = delete;

  bool Empty() const { return tokens_.empty(); }
  const char* Command() const { return tokens_[0]; }
  std::span<char*> Tokens() const { return tokens_; }
  // KD_SLOT_COUNT where the word names no slot.
  size_t Slot() const { return slot_.value_or(KD_SLOT_COUNT); }
  std::optional<size_t> NamedSlot() const { return slot_; }
  // An argument as a number; 0 where the line has none.
  uint32_t Number(size_t i) const { return i < tokens_.size() ? kd::ParseNumber(tokens_[i]) : 0; }
  // As a word argument of the slot receives it.
  uint16_t Word(size_t i) const { return static_cast<uint16_t>(Number(i)); }

 private:
  std::string line_;
  char* storage_[kd::kMaxTokens];
  std::span<char*> tokens_;
  std::optional<size_t> slot_;
};

// A slot that only the typed commands have, so the slot table has no name for it. Found at the
// load, before any snapshot.
const size_t kWriteRegisterDwordSlot = *SlotOf("WRITEREGISTERDWORD");

// DEFINEBANK's address bit for an address of the host's own rather than an offset.
constexpr uint32_t kAbsoluteBank = 1;

// The GETDEVICEINFO items of the lines below. The service items begin at 100 on the DX and at 200
// on the other boards; their item 42 writes a bridge register.
constexpr uint16_t kWriteBridgeRegister = 42;
constexpr uint16_t kRawDeviceInfoItems[] = {100 + kWriteBridgeRegister, 200 + kWriteBridgeRegister,
                                            kd::kItemWriteDevice,       kd::kItemSetI2cDelay,
                                            kd::kItemMeasureRate,       kd::kItemAdaptRate};

// A host is trusted with the addresses, the raw register values and the timing that it passes; the
// fuzzer cannot be. So these lines are left out:
// - DEFINEBANK with an absolute address (bit 0 set): such a bank is wherever the host says.
// - WRITEREGISTERWORD, WRITEREGISTERDWORD and CHIPWRITEDATA, and the GETDEVICEINFO items that write
//   a bridge register (142 on DX, 242 elsewhere) or send a byte to any chip register (244): they
//   give any register any value, the DMA registers included.
// - The fast I2C delay, which the host tunes to its processor: the user function SetFastI2CDelay
//   (also as any abbreviation, which a misfit slot command falls through to; without an argument
//   it takes the interpreter's filler) and the GETDEVICEINFO items that set it, measure with it or
//   adapt it (247 to 249). Each line change of a transfer waits as many rounds as the host says,
//   and the adaptation raises the rounds through up to 21 measurements of 100 ms each. The
//   model's clock moves with the accesses, not with the rounds between them, so a limit that its
//   access rate never comes under takes all 21, with the longest spins.
// - A file name that is not a plain name in the round's folder ("..\x", "\x", "C:\x"): the host
//   chooses where its files go. A fuzzer's could be anywhere on the machine, and the rounds of a
//   target share one home, so a round could find what another left. A "/" already starts a
//   comment, so "../x" reaches the driver as "..": a folder, which no load reads and no save
//   writes.
bool IsHostsOwn(const SplitLine& line) {
  if (line.Empty()) return false;
  if (std::string_view("SETFASTI2CDELAY").starts_with(line.Command())) return true;
  if (line.NamedSlot() && LeavesTheFolder(kd::kCommandNames[line.Slot()], line.Tokens())) {
    return true;
  }
  if (line.Slot() == kWriteRegisterDwordSlot) return true;
  switch (line.Slot()) {
    case KD_SLOT_DefineBank:
      return (line.Number(2) & kAbsoluteBank) != 0;
    case KD_SLOT_WriteRegisterWord:
    case KD_SLOT_ChipWriteData:
      return true;
    case KD_SLOT_GetDeviceInfo:
      return std::ranges::find(kRawDeviceInfoItems, line.Word(1)) != std::end(kRawDeviceInfoItems);
    default:
      return false;
  }
}

using kdtest::ZetaTables;

bool IsZeta(BoardType board) { return board == BoardType::Zeta || board == BoardType::ZetaNoMsvp; }

ZetaTables TablesOf(BoardType board, uint16_t mode) {
  return IsZeta(board) ? kdtest::ZetaTablesOf(mode) : ZetaTables::Kept;
}

// One mode for each content of the wide table.
constexpr uint16_t kZetaStartModes[] = {10, 15};

// The ZETA's 5-5-5 table and its wide one have 32768 entries, which the driver loads bit by bit
// over the serial bus: 6.3 million register accesses for the first, 12.7 million for the wide
// one, some 90 and 180 ms of a fuzzing build, where a whole input is to take 1 ms. Every other
// command costs at most 0.15 million (SELCOLORMODE 8, three tables of 256 entries), most far
// fewer. So the lines targets leave out on the ZETA:
// - The generators of a whole table (WRITELUTLIN, WRITELUTLININV, WRITELUTBIN, WRITELUTBININV,
//   WRITELUTSTRETCH and WRITELUT332) for table 3 or 15.
// - SELCOLORMODE of a converted mode (7, 10, 11 or 15) whose wide table is not the start's, or
//   is no longer loaded since mode 8 has loaded its own tables. The starts bring each content of
//   the wide table in force once, so the modes and what follows them are fuzzed all the same.
class TableLoads {
 public:
  explicit TableLoads(const Start& start)
      : board_(start.board),
        loaded_(start.colourMode ? TablesOf(start.board, *start.colourMode) : ZetaTables::Kept) {}

  bool LeavesOut(const SplitLine& line) {
    if (!IsZeta(board_) || line.Empty()) return false;
    switch (line.Slot()) {
      case KD_SLOT_WriteLUTLin:
      case KD_SLOT_WriteLUTLinInv:
      case KD_SLOT_WriteLUTBin:
      case KD_SLOT_WriteLUTBinInv:
      case KD_SLOT_WriteLUTStretch:
      case KD_SLOT_WriteLUT332:
        return line.Word(1) == kLut555 || line.Word(1) == kWideLut;
      case KD_SLOT_SelColorMode: {
        const ZetaTables wanted = TablesOf(board_, line.Word(1));
        if (kdtest::IsWide(wanted)) return wanted != loaded_;
        if (wanted == ZetaTables::Linear) loaded_ = wanted;
        return false;
      }
      default:
        return false;
    }
  }

 private:
  static constexpr uint16_t kLut555 = 3;
  static constexpr uint16_t kWideLut = 15;
  BoardType board_;
  ZetaTables loaded_;
};

}  // namespace

std::span<const uint16_t> StartModes(BoardType board) {
  if (IsZeta(board)) return kZetaStartModes;
  return {};
}

std::optional<uint16_t> StartModeFor(BoardType board, uint16_t mode) {
  for (const uint16_t start : StartModes(board)) {
    if (TablesOf(board, start) == TablesOf(board, mode)) return start;
  }
  return std::nullopt;
}

namespace {

// Two types of one driver load the same file, which the loader then hands out twice. The map is
// held through a pointer, for the leak checker at the exit.
auto& drivers = *new std::map<BoardType, const kdtest::Driver*>;

// The process's folder, with the copies of the drivers and their FPGA files in it. It stays until
// the process ends.
const kdtest::Scratch* home = nullptr;

}  // namespace

void Fail(const std::string& what) {
  std::fprintf(stderr, "==== %s\n", what.c_str());
  std::abort();
}

void LoadDrivers() {
  if (home) return;
  home = new kdtest::Scratch;
  // The rounds end with _exit(), so only the process that made the folder removes it.
  std::atexit([] { delete home; });
  for (const BoardType board : kAllBoards) drivers[board] = new kdtest::Driver(board);
}

void RemoveHome() { delete std::exchange(home, nullptr); }

const kdtest::Driver& DriverFor(BoardType board) {
  LoadDrivers();
  return *drivers.at(board);
}

void CheckWhatIsLeft() {
  kdsim::SetFaults({});
  // The drivers' own user functions stay with the library, unless the host ends them all.
  for (const auto& [board, driver] : drivers) EXPORT(*driver, kdDelAllUserFunctions)();
  if (kdtest::LiveAllocations() != 0) {
    Fail("the drivers hold " + std::to_string(kdtest::LiveAllocations()) + " blocks");
  }
  const kdsim::HandedOut outstanding = kdsim::Outstanding();
  if (!(outstanding == kdsim::HandedOut{})) Fail("the layer did not get all back");
  for (const std::string& violation : kdsim::Violations()) Fail(violation);
  if (kdsim::Inspect(0).BusMastering()) Fail("bus mastering is on");
}

namespace {

// The lines of a text, at most `length` characters each, each split once and kept where `keeps`
// says so. An empty line is a line too.
template <typename Keeps>
std::vector<std::string> KeptLines(std::string_view text, size_t length, Keeps keeps) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = std::min(text.find_first_of(std::string_view("\n\0", 2)), text.size());
    for (size_t at = 0; at < std::max<size_t>(end, 1); at += length) {
      const std::string_view line = text.substr(at, std::min(length, end - std::min(at, end)));
      if (keeps(SplitLine(line))) lines.emplace_back(line);
    }
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

}  // namespace

std::vector<std::string> HostSafeLines(std::string_view text, size_t length) {
  return KeptLines(text, length, [](const SplitLine& line) { return !IsHostsOwn(line); });
}

std::vector<std::string> LinesFor(const Start& start, std::string_view text) {
  // In their order: a line may decide what a later one costs.
  TableLoads loads(start);
  return KeptLines(text, SIZE_MAX, [&](const SplitLine& line) {
    return !IsHostsOwn(line) && !loads.LeavesOut(line);
  });
}

uint64_t answers = 0;

void Fold(uint64_t value) { answers = answers * 1'000'003 + value; }

void Fold(std::span<const std::byte> bytes) {
  for (const std::byte byte : bytes) Fold(static_cast<uint8_t>(byte));
  Fold(bytes.size());
}

void FoldError(DeviceHandle* handle) {
  if (!handle) return;
  const kdtest::Error error = kdtest::TakeError(*handle);
  Fold(static_cast<uint64_t>(error.code));
  Fold(std::as_bytes(std::span(error.text)));
}

void Interpret(const kdtest::Driver& driver, DeviceHandle* handle, const std::string& line) {
  std::string copy = line;
  Fold(static_cast<uint32_t>(EXPORT(driver, kdInterpretString)(handle, copy.data())));
  FoldError(handle);
}

}  // namespace kdfuzz
