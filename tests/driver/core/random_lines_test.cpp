// Lines put together at random from every command word and the argument texts that hosts get
// wrong, on handles with and without a board. No line may crash, leak or upset the model.
#include <random>

#include "tests/driver/core/core_test.h"

namespace kdtest {
namespace {

std::string RandomLine(std::mt19937& random) {
  static const char* const kArguments[] = {
      "0",      "1",     "-1",    "0x4000", "0x4001",   "70000",       "70000L",  "65535",
      "255",    "256",   "1.5",   "-2.5",   "'a",       "@buf",        "\"a b\"", "x",
      "%d",     "%s",    "%n",    "%f",     "49",       "0xFFFFFFFFL", "4095",    "4096",
      "-32768", "12:34", "\" \"", "\"\"",   "100000000"};
  const std::string name = kSlotNames[random() % kSlotNames.size()];
  std::string line = name.substr(0, name.find(' '));
  for (int i = random() % 9; i > 0; --i) {
    line += std::string(" ") + kArguments[random() % std::size(kArguments)];
  }
  return line;
}

// Leaves out what ends the board or moves it elsewhere.
void InterpretRandomLines(const Driver& driver, DeviceHandle* handle, int count, unsigned seed) {
  std::mt19937 random(seed);
  for (int i = 0; i < count; ++i) {
    std::string line = RandomLine(random);
    for (const char* word : {"INITBOARD", "CLOSEBOARD", "SETMEMBASE", "SETFRAMEBUFFEROFFSET"}) {
      if (line.starts_with(word)) line = "; " + line;
    }
    EXPORT(driver, kdInterpretString)(handle, line.data());
    handle->errorCode = 0;
  }
}

std::function<void(DeviceHandle*)> duringOpen;
void KD_CDECL DuringOpen(DeviceHandle* handle) { duringOpen(handle); }

TEST_P(EveryDriver, RandomLinesHarmNoHandle) {
  const Driver& driver = Start(GetParam());
  {
    const Device failed = driver.Open({"NOSUCHCOMMAND"});
    InterpretRandomLines(driver, failed.Handle(), 20000, 1);
  }
  EXPORT(driver, kdAddUserFunction)("DURINGOPEN", reinterpret_cast<KdHandler>(DuringOpen));
  duringOpen = [&](DeviceHandle* handle) { InterpretRandomLines(driver, handle, 20000, 2); };
  { const Device beforeInitBoard = driver.Open({"DURINGOPEN"}); }
  const Device device = driver.Open();
  InterpretRandomLines(driver, device.Handle(), 5000, 3);
}

}  // namespace
}  // namespace kdtest
