// Image files for LOADIMAGE, raw or KDIFF, on an open board: the board type, the format, bank, x,
// y, width and height as words, then the file. The FPGA files, which an open reads, are in opens.
#include <fstream>

#include "tests/fuzz/harness.h"

namespace kdfuzz {
namespace {

using enum BoardType;
constexpr BoardType kImageBoards[] = {Zeta, Lx, Dx};

BoardType ImageBoard(Bytes& input) { return kImageBoards[input.Byte() % std::size(kImageBoards)]; }

void Write(const char* name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

}  // namespace

std::vector<Start> Starts() {
  std::vector<Start> starts;
  for (const BoardType board : kImageBoards)
    starts.push_back({.board = board, .open = true, .colourMode = {}, .videoMode = {}});
  return starts;
}

Start StartOf(Bytes input) {
  return {.board = ImageBoard(input), .open = true, .colourMode = {}, .videoMode = {}};
}

void RunRound(Bytes& input, const kdtest::Device* device) {
  ImageBoard(input);
  // Raw, KDIFF, or the length of a header to skip.
  const uint16_t format = input.Byte() % 3 == 2 ? input.Word() : input.Byte() % 2;
  const auto bank = static_cast<int16_t>(input.Word());
  const auto x = static_cast<int16_t>(input.Word());
  const auto y = static_cast<int16_t>(input.Word());
  const uint16_t width = input.Word();
  const uint16_t height = input.Word();

  Write("IMAGE.KDF", input.Rest());
  CALL(*device, LoadImage, bank, x, y, width, height, "IMAGE.KDF", format);
  FoldError(device->Handle());
}

}  // namespace kdfuzz
