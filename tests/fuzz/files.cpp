// The files that a driver reads: images for LOADIMAGE, raw or KDIFF, and FPGA files.
//
// Image: a byte that is even, the board type, the format, bank, x, y, width and height as words,
// then the file. FPGA: a byte that is odd, the board type and which of its FPGAs, then the file.
#include <fstream>

#include "tests/fuzz/harness.h"

namespace kdfuzz {
namespace {

using enum BoardType;
constexpr BoardType kImageBoards[] = {Zeta, Lx, Dx};
constexpr BoardType kFpgaBoards[] = {Zeta, ZetaNoMsvp, Lx, LxVs};

bool IsImage(Bytes& input) { return input.Byte() % 2 == 0; }

BoardType ImageBoard(Bytes& input) { return kImageBoards[input.Byte() % std::size(kImageBoards)]; }

BoardType FpgaBoard(Bytes& input) { return kFpgaBoards[input.Byte() % std::size(kFpgaBoards)]; }

void Write(const char* name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// On the board that is open already.
void LoadImage(Bytes& input, const kdtest::Device& device) {
  ImageBoard(input);
  // Raw, KDIFF, or the length of a header to skip.
  const uint16_t format = input.Byte() % 3 == 2 ? input.Word() : input.Byte() % 2;
  const auto bank = static_cast<int16_t>(input.Word());
  const auto x = static_cast<int16_t>(input.Word());
  const auto y = static_cast<int16_t>(input.Word());
  const uint16_t width = input.Word();
  const uint16_t height = input.Word();

  Write("IMAGE.KDF", input.Rest());
  CALL(device, LoadImage, bank, x, y, width, height, "IMAGE.KDF", format);
}

// The open loads the file.
void LoadFpga(Bytes& input) {
  const BoardType board = FpgaBoard(input);
  const int lca = input.Byte() % 2;

  Write("FUZZ.BIN", input.Rest());
  const std::string line = "LCAFILENAME " + std::to_string(lca) + " FUZZ.BIN";
  const kdtest::Device device = DriverFor(board).Open({line});
  device.Run("SINGLESNAP 1");
}

}  // namespace

Start StartOf(Bytes input) {
  if (IsImage(input)) return {.board = ImageBoard(input), .open = true};
  return {.board = FpgaBoard(input)};
}

void RunRound(Bytes& input, const kdtest::Device* device) {
  if (IsImage(input)) {
    LoadImage(input, *device);
  } else {
    LoadFpga(input);
  }
}

}  // namespace kdfuzz
