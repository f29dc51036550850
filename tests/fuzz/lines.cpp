// Command lines for one driver on an open board that is set up. The first byte picks the board
// type and, on a board that has them, a colour mode of the start; the rest is the text.
#include "tests/fuzz/harness.h"

namespace kdfuzz {
namespace {

using enum BoardType;
constexpr BoardType kBoards[] = {KD_FUZZ_BOARDS};

}  // namespace

std::vector<Start> Starts() {
  std::vector<Start> starts;
  for (const BoardType board : kBoards) {
    starts.push_back({.board = board, .open = true, .colourMode = {}, .videoMode = {}});
    for (const uint16_t mode : StartModes(board)) {
      starts.push_back({.board = board, .open = true, .colourMode = mode, .videoMode = {}});
    }
  }
  return starts;
}

Start StartOf(Bytes input) {
  const uint8_t choice = input.Byte();
  const BoardType board = kBoards[choice % std::size(kBoards)];
  // The open's own colour mode, or one of those that have starts of their own.
  const std::span<const uint16_t> modes = StartModes(board);
  const size_t mode = choice / std::size(kBoards) % (modes.size() + 1);
  return {.board = board,
          .open = true,
          .colourMode = mode == 0 ? std::nullopt : std::optional(modes[mode - 1]),
          .videoMode = {}};
}

void RunRound(Bytes& input, const kdtest::Device* device) {
  const Start start = StartOf(input);
  input.Byte();
  const kdtest::Driver& driver = DriverFor(start.board);
  for (const std::string& line : LinesFor(start, input.RestInPlace())) {
    Interpret(driver, device->Handle(), line);
  }
}

}  // namespace kdfuzz
