// Command lines for one driver on an open board that is set up. The first byte picks the board
// type, and the rest is the text.
#include "tests/fuzz/harness.h"

namespace kdfuzz {
namespace {

using enum BoardType;
constexpr BoardType kBoards[] = {KD_FUZZ_BOARDS};

BoardType BoardOf(Bytes& input) { return kBoards[input.Byte() % std::size(kBoards)]; }

}  // namespace

Start StartOf(Bytes input) { return {.board = BoardOf(input), .open = true}; }

void RunRound(Bytes& input, const kdtest::Device* device) {
  const kdtest::Driver& driver = DriverFor(BoardOf(input));
  for (const std::string& line : HostSafeLines(input.Rest(), SIZE_MAX)) {
    Interpret(driver, device->Handle(), line);
  }
}

}  // namespace kdfuzz
