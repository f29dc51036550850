// What the ZETA tests share: a board that is ready to capture, and views of its serial bus.
#pragma once

#include "tests/support/driver_test.h"

namespace kdtest {

constexpr kdsim::Nanoseconds kFrameTime = 40 * kdsim::kMillisecond;

inline Error Illegal(const std::string& text = "") { return {20, text}; }

class ZetaTest : public DriverTest {
 protected:
  // Opened with these lines, switched to grey, and given the acquire definition back: 768 x 576.
  Device OpenZeta(const std::vector<std::string>& lines = {});
};

// Runs a line that has to succeed.
void Do(const Device& device, const std::string& line);

// The words that an action sends on the serial bus, as "address:word" in hexadecimal, each followed
// by a blank. The video processor's word is its register and the value.
std::string Writes(const std::function<void()>& action);
std::string Writes(const Device& device, const std::string& line);

struct Refusal {
  const char* line;
  Error error;
};
// Each line gives its error and leaves the bus alone.
void ExpectRefused(const Device& device, std::initializer_list<Refusal> refusals);

inline kdsim::Counters Counters() { return kdsim::Inspect().counters; }
inline uint16_t Lca0Control() { return kdsim::Inspect().lca[0][0]; }
std::vector<int> DacLevels(int board = 0);
// What a register of the synthesiser makes of the 14.31818 MHz reference.
double SynthesiserMegahertz(int reg);
int32_t Param(const Device& device, const char* name, const char* subName, int index = 0);

}  // namespace kdtest
