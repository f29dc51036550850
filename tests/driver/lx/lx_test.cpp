/*
 * Runs command lines against a device while the simulator traces the serial bus, and hands the
 * traffic back as comparable device and value pairs. WritesOf starts the trace, runs the line,
 * stops the trace and decodes it through TracedWrites; ExpectRefused builds on that to demand an
 * empty list.
 */
#include "tests/driver/lx/lx_test.h"

namespace kdtest::lx {

std::ostream& operator<<(std::ostream& stream, const Write& write) {
  return stream << std::hex << "0x" << write.device << " <- 0x" << write.value << std::dec;
}

Writes TracedWrites() {
  Writes writes;
  for (const kdsim::Transfer& transfer : kdsim::Transfers()) {
    if (transfer.bytes.size() != 3) continue;
    const int address = transfer.bytes[0];
    const int word = transfer.bytes[1] << 8 | transfer.bytes[2];
    const int base = address & 0xF0;
    // A port's low address bits carry its upper data bits: address 0x32 with word 0x0C0C gives
    // base 0x30 and 2 << 11 = 0x1000, so the value is 0x1C0C.
    const bool port = base == kPort30 || base == kPort50 || base == kPort60;
    writes.push_back(port ? Write{base, (address - base) << 11 | word} : Write{address, word});
  }
  return writes;
}

Writes WritesOf(const Device& device, const std::string& line, const Error& expected) {
  kdsim::StartTrace();
  EXPECT_EQ(device.Run(line), expected) << line;
  kdsim::StopTrace();
  return TracedWrites();
}

void ExpectRefused(const Device& device, std::initializer_list<Refusal> refusals) {
  for (const auto& [line, error] : refusals) {
    EXPECT_THAT(WritesOf(device, line, error), IsEmpty()) << line;
  }
}

std::optional<int32_t> Param(const Device& device, const char* name, const char* subName,
                             uint16_t index) {
  int32_t value = 0;
  if (!CALL(device, GetBoardParam, name, subName, index, &value)) return std::nullopt;
  return value;
}

std::vector<int> DacLevels(int board) {
  std::vector<int> levels;
  for (const kdsim::DacChannel& channel : kdsim::Inspect(board).dac) {
    levels.push_back(channel.Level());
  }
  return levels;
}

}  // namespace kdtest::lx
