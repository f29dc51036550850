// INI text for each driver where an open reads it: as its section in memory or in a file; and
// command lines on a handle whose open failed.
//
// The first byte picks the stage, the second the board type and the fault of a failed open, and
// the rest is the text.
#include <fstream>

#include "tests/fuzz/harness.h"

namespace kdfuzz {
namespace {

using enum BoardType;
constexpr BoardType kBoards[] = {Zeta, ZetaNoMsvp, Lx, LxVs, LxA, Dx};

enum Stage { kSection, kIniFile, kFailedOpen, kStages };

// The longest line that an in-memory section or an INI file passes whole.
constexpr size_t kSectionLine = 255;
constexpr size_t kFileLine = 254;  // and its line end

// Each of these fails an open on every board, at different points of the bring-up.
const kdsim::Faults kOpenFaults[] = {
    {.noModule = true},
    {.kernelNotRunning = true},
    {.noContext = true},
    {.noMapping = true},
    {.noDmaMemory = true},
    {.noPhysicalAddress = true},
    {.noInterrupt = true},
    {.failTransfer = 1, .failCount = kdsim::kForever},
    {.fpgaNeverReady = true, .noDecoder = true},
    {.fpgaDoneEarly = true, .blankDecoder = true},
};

std::vector<const char*> Section(const kdtest::Driver& driver,
                                 const std::vector<std::string>& lines) {
  std::vector<const char*> section{driver.Section().c_str()};
  for (const std::string& line : lines) section.push_back(line.c_str());
  section.push_back(nullptr);
  return section;
}

}  // namespace

Start StartOf(Bytes input) {
  input.Byte();
  return {.board = kBoards[input.Byte() % std::size(kBoards)]};
}

void RunRound(Bytes& input, const kdtest::Device* /*device*/) {
  const uint8_t stage = input.Byte() % kStages;
  const uint8_t choice = input.Byte();
  const BoardType board = kBoards[choice % std::size(kBoards)];
  const kdsim::Faults& fault = kOpenFaults[choice / std::size(kBoards) % std::size(kOpenFaults)];
  const std::string text = input.Rest();

  const kdtest::Driver& driver = DriverFor(board);
  const auto open = EXPORT(driver, kdOpenDevice);
  const auto close = EXPORT(driver, kdCloseDevice);
  int error = 0;

  if (stage == kSection) {
    const std::vector<std::string> lines = HostSafeLines(text, kSectionLine);
    close(open(nullptr, Section(driver, lines).data(), &error, nullptr));
  } else if (stage == kIniFile) {
    std::ofstream file("FUZZ.INI", std::ios::binary);
    file << driver.Section() << '\n';
    for (const std::string& line : HostSafeLines(text, kFileLine)) file << line << '\n';
    file.close();
    const char* section[] = {driver.Section().c_str(), nullptr};
    close(open("FUZZ.INI", section, &error, nullptr));
  } else {
    kdsim::SetFaults(fault);
    DeviceHandle* handle = open(nullptr, nullptr, &error, nullptr);
    kdsim::SetFaults({});
    for (const std::string& line : HostSafeLines(text, SIZE_MAX)) Interpret(driver, handle, line);
    close(handle);
  }
}

}  // namespace kdfuzz
