// What the LX driver's tests share: the fixture, and the serial bus as a list of writes.
#pragma once

#include "tests/support/driver_test.h"

namespace kdtest::lx {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class LxTest : public DriverTest {
 protected:
  using DriverTest::Open;
  Device Open(const kdsim::BoardSetup& board, const std::vector<std::string>& lines = {}) {
    return Open(kdsim::Machine{.boards = {board}, .freeRunning = false}, lines);
  }
};

inline Error Illegal(const char* text = "") { return {20, text}; }

// Serial addresses.
constexpr int kTableChip1 = 0x0E;
constexpr int kLcaControl = 0x10;
constexpr int kDac = 0x20;
constexpr int kPort30 = 0x30;
constexpr int kPort50 = 0x50;
constexpr int kPort60 = 0x60;

// For a port, `value` includes the bits 12 to 14 that travel in the address.
struct Write {
  int device;
  int value;
  bool operator==(const Write&) const = default;
};
using Writes = std::vector<Write>;
std::ostream& operator<<(std::ostream& stream, const Write& write);

// Since the trace began.
Writes TracedWrites();
// What a line writes. It has to end with `expected`.
Writes WritesOf(const Device& device, const std::string& line, const Error& expected = kOk);

// A line that has to give this error and leave the bus alone.
struct Refusal {
  const char* line;
  Error error;
};
void ExpectRefused(const Device& device, std::initializer_list<Refusal> refusals);

std::optional<int32_t> Param(const Device& device, const char* name, const char* subName,
                             uint16_t index = 0);

// The DAC's double range drops the lowest bit.
std::vector<int> DacLevels(int board = 0);

}  // namespace kdtest::lx
