#include "tests/fuzz/harness.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "driver/framework/base/text.h"
#include "driver/framework/commands/command_names.h"
#include "driver/framework/commands/tokens.h"
#include "tests/support/allocations.h"
#include "tests/support/scratch.h"

namespace kdfuzz {
namespace {

std::string Upper(std::string text) {
  kd::MakeUpper(text.data());
  return text;
}

// The same rule as the interpreter's: the first name that begins with the word.
std::optional<size_t> SlotOf(const char* word) {
  const std::string upper = Upper(word);
  if (upper.empty()) return std::nullopt;
  for (size_t slot = 0; kd::kCommandNames[slot]; ++slot) {
    const std::string_view name = kd::kCommandNames[slot];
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

// A host is trusted with the addresses, the raw register values and the timing that it passes; the
// fuzzer cannot be. So these lines are left out:
// - DEFINEBANK with an absolute address (bit 0 set): such a bank is wherever the host says.
// - WRITEREGISTERWORD, WRITEREGISTERDWORD and CHIPWRITEDATA, and the GETDEVICEINFO items that write
//   a bridge register (142 on DX, 242 elsewhere) or send a byte to any chip register (244): they
//   give any register any value, the DMA registers included.
// - The fast I2C delay, which the host tunes to its processor: the user function SetFastI2CDelay
//   (also as any abbreviation, which a misfit slot command falls through to; without an argument
//   it takes the interpreter's filler) and the GETDEVICEINFO items that set it or measure with it
//   (247, 248). Each line change of a transfer waits as many rounds as the host says.
// - A file name that is not a plain name in the round's folder ("../x", "/x", "C:\x"): the host
//   chooses where its files go. A fuzzer's could be anywhere on the machine, and the rounds of a
//   target share one home, so a round could find what another left.
bool IsHostsOwn(std::string line) {
  if (char* comment = std::strpbrk(line.data(), ";#*,/\n\r")) *comment = '\0';
  char* storage[kd::kMaxTokens];
  std::span<char*> tokens = kd::TokenizeLine(line.data(), storage);
  if (!tokens.empty() && std::strchr(tokens.back(), '%')) tokens = tokens.first(tokens.size() - 1);
  if (tokens.empty()) return false;
  if (std::string_view("SETFASTI2CDELAY").starts_with(Upper(tokens[0]))) return true;
  const auto argument = [&](size_t i) {
    return i < tokens.size() ? kd::ParseNumber(tokens[i]) : 0;
  };

  const std::optional<size_t> slot = SlotOf(tokens[0]);
  if (slot && LeavesTheFolder(kd::kCommandNames[*slot], tokens)) return true;
  switch (slot.value_or(KD_SLOT_COUNT)) {
    case KD_SLOT_DefineBank:
      return (argument(2) & 1) != 0;
    case KD_SLOT_WriteRegisterWord:
    case KD_SLOT_ChipWriteData:
    case 122:  // WRITEREGISTERDWORD
      return true;
    case KD_SLOT_GetDeviceInfo: {
      const uint32_t item = argument(1) & 0xFFFF;
      return item == 142 || item == 242 || item == 244 || item == 247 || item == 248;
    }
    default:
      return false;
  }
}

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

std::vector<std::string> HostSafeLines(std::string_view text, size_t length) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = std::min(text.find_first_of(std::string_view("\n\0", 2)), text.size());
    for (size_t at = 0; at < std::max<size_t>(end, 1); at += length) {
      std::string line(text.substr(at, std::min(length, end - std::min(at, end))));
      if (!IsHostsOwn(line)) lines.push_back(std::move(line));
    }
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

uint64_t answers = 0;

void Interpret(const kdtest::Driver& driver, DeviceHandle* handle, const std::string& line) {
  std::string copy = line;
  const int answer = EXPORT(driver, kdInterpretString)(handle, copy.data());
  answers = answers * 1'000'003 + static_cast<uint32_t>(answer);
}

}  // namespace kdfuzz
