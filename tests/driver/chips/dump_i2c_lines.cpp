// Writes the line changes of a few transfers into the current folder, for decode_i2c_lines.sh.
#include "tests/support/host.h"
#include "tests/support/scratch.h"

int main() {
  kdsim::Install({.boards = {{}}, .freeRunning = false});
  const kdtest::Driver driver(kdsim::BoardType::Zeta);
  const kdtest::Device device = driver.Open();
  // The trace starts afresh before each transfer, so a file holds the lines of that one alone.
  const auto dump = [](const std::string& name, auto transfer) {
    kdsim::StartTrace();
    transfer();
    kdtest::WriteBytes(name + ".vcd", kdsim::LinesAsVcd());
  };

  uint8_t byte = 0;
  kdsim::SetLcaStatus(0, 0, 0xAB);
  dump("fast_write", [&] { device.Run("WRITEREGISTERWORD 0x8A7A 0x155"); });
  dump("timed_write", [&] { device.Run("GETDEVICEINFO 244 0x8A7A 0x55"); });
  dump("register_read", [&] { CALL(device, ReadEEPROM, 0xC304, 1, &byte); });
  dump("device_read", [&] { device.Run("READREGISTERWORD 0x14FF"); });
  // Nothing answers at 0x44, so this records the repeated attempts.
  dump("failed_write", [&] { device.Run("WRITEREGISTERWORD 0x4412 0x34"); });
  // A failed open becomes the exit code, so the calling script can notice it; failed transfers do
  // not change it.
  return device.OpenResult();
}
