// What an open reads, for each driver: INI text, as its section in memory or in a file; FPGA
// files; and command lines on a handle whose open failed.
//
// The first byte picks the stage, the second the board type and the fault of a failed open. Then
// comes the text; or for an FPGA file, a byte for which of the board's FPGAs, and the file.
#include <fstream>

#include "tests/fuzz/harness.h"

namespace kdfuzz {
namespace {

using enum BoardType;
constexpr BoardType kBoards[] = {Zeta, ZetaNoMsvp, Lx, LxVs, LxA, Dx};
constexpr BoardType kFpgaBoards[] = {Zeta, ZetaNoMsvp, Lx, LxVs};

enum Stage { kSection, kIniFile, kFailedOpen, kFpgaFile, kStages };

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

BoardType BoardOf(uint8_t stage, uint8_t choice) {
  if (stage == kFpgaFile) return kFpgaBoards[choice % std::size(kFpgaBoards)];
  return kBoards[choice % std::size(kBoards)];
}

// The error word of the open and the handle's error, as the host sees them.
DeviceHandle* Opened(DeviceHandle* handle, int error) {
  Fold(static_cast<uint32_t>(error));
  FoldError(handle);
  return handle;
}

// The open loads the file.
void LoadFpga(const kdtest::Driver& driver, Bytes& input) {
  const int lca = input.Byte() % 2;
  std::ofstream("FUZZ.BIN", std::ios::binary) << input.Rest();
  const std::string line = "LCAFILENAME " + std::to_string(lca) + " FUZZ.BIN";
  const kdtest::Device device = driver.Open({line});
  Opened(device.Handle(), device.OpenResult());
  Interpret(driver, device.Handle(), "SINGLESNAP 1");
}

}  // namespace

std::vector<Start> Starts() {
  std::vector<Start> starts;
  for (const BoardType board : kBoards)
    starts.push_back({.board = board, .open = false, .colourMode = {}, .videoMode = {}});
  return starts;
}

Start StartOf(Bytes input) {
  const uint8_t stage = input.Byte() % kStages;
  return {.board = BoardOf(stage, input.Byte()), .open = false, .colourMode = {}, .videoMode = {}};
}

void RunRound(Bytes& input, const kdtest::Device* /*device*/) {
  const uint8_t stage = input.Byte() % kStages;
  const uint8_t choice = input.Byte();
  const BoardType board = BoardOf(stage, choice);
  const kdtest::Driver& driver = DriverFor(board);
  if (stage == kFpgaFile) return LoadFpga(driver, input);
  const kdsim::Faults& fault = kOpenFaults[choice / std::size(kBoards) % std::size(kOpenFaults)];
  const std::string text = input.Rest();
  const auto open = EXPORT(driver, kdOpenDevice);
  const auto close = EXPORT(driver, kdCloseDevice);
  int error = 0;

  if (stage == kSection) {
    const std::vector<std::string> lines = HostSafeLines(text, kSectionLine);
    DeviceHandle* handle = open(nullptr, Section(driver, lines).data(), &error, nullptr);
    close(Opened(handle, error));
  } else if (stage == kIniFile) {
    std::ofstream file("FUZZ.INI", std::ios::binary);
    file << driver.Section() << '\n';
    for (const std::string& line : HostSafeLines(text, kFileLine)) file << line << '\n';
    file.close();
    const char* section[] = {driver.Section().c_str(), nullptr};
    DeviceHandle* handle = open("FUZZ.INI", section, &error, nullptr);
    close(Opened(handle, error));
  } else {
    kdsim::SetFaults(fault);
    DeviceHandle* handle = open(nullptr, nullptr, &error, nullptr);
    kdsim::SetFaults({});
    Opened(handle, error);
    for (const std::string& line : HostSafeLines(text, SIZE_MAX)) Interpret(driver, handle, line);
    close(handle);
  }
}

}  // namespace kdfuzz
