/*
 * Brings a ZETA board into a known state and turns what the model recorded into values that a test
 * can compare. Commands go through the device, while the results are read from the model's trace,
 * counters and registers, so a check does not rest on the driver's own answers.
 */
#include "tests/driver/zeta/zeta_test.h"

#include <cstdio>

namespace kdtest {

Device ZetaTest::OpenZeta(const std::vector<std::string>& lines) {
  Device device = Open(BoardType::Zeta, lines);
  Do(device, "SELCOLORMODE 0");
  EXPECT_EQ(device.HandBack(), kOk);
  return device;
}

void Do(const Device& device, const std::string& line) { EXPECT_EQ(device.Run(line), kOk) << line; }

std::string Writes(const std::function<void()>& action) {
  kdsim::StartTrace();
  action();
  kdsim::StopTrace();
  std::string words;
  for (const kdsim::Transfer& transfer : kdsim::Transfers()) {
    const std::vector<uint8_t>& bytes = transfer.bytes;
    // Bit 0 of the address byte marks a read, so only writes of an address and two bytes are kept.
    if (bytes.size() != 3 || bytes[0] & 1) continue;
    char word[16];
    std::snprintf(word, sizeof word, "%02X:%02X%02X ", bytes[0], bytes[1], bytes[2]);
    words += word;
  }
  return words;
}

std::string Writes(const Device& device, const std::string& line) {
  return Writes([&] { Do(device, line); });
}

void ExpectRefused(const Device& device, std::initializer_list<Refusal> refusals) {
  for (const auto& [line, error] : refusals) {
    const uint32_t before = Counters().transfers;
    EXPECT_EQ(device.Run(line), error) << line;
    EXPECT_EQ(Counters().transfers, before) << line;
  }
}

std::vector<int> DacLevels(int board) {
  std::vector<int> levels;
  for (const kdsim::DacChannel& channel : kdsim::Inspect(board).dac) {
    levels.push_back(channel.Level());
  }
  return levels;
}

double SynthesiserMegahertz(int reg) {
  const uint32_t word = kdsim::Inspect().synthesiser.at(reg);
  // For example, 0x1085 holds 4, 1 and 5 in its three fields: 2 * 14.31818 * 7 / (7 << 1) =
  // 14.31818 MHz.
  return 2 * 14.31818 * ((word >> 10 & 0x7F) + 3) / (((word & 0x7F) + 2) << (word >> 7 & 7));
}

int32_t Param(const Device& device, const char* name, const char* subName, int index) {
  // Stays in place if the call stores nothing, so that a missing value is not taken for 0.
  int32_t value = INT32_MIN;
  CALL(device, GetBoardParam, name, subName, index, &value);
  return value;
}

}  // namespace kdtest
