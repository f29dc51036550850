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

void Write(const char* name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

void LoadImage(Bytes& input) {
  const BoardType board = kImageBoards[input.Byte() % std::size(kImageBoards)];
  // Raw, KDIFF, or the length of a header to skip.
  const uint16_t format = input.Byte() % 3 == 2 ? input.Word() : input.Byte() % 2;
  const auto bank = static_cast<int16_t>(input.Word());
  const auto x = static_cast<int16_t>(input.Word());
  const auto y = static_cast<int16_t>(input.Word());
  const uint16_t width = input.Word();
  const uint16_t height = input.Word();

  const Round round(board);
  Write("IMAGE.KDF", input.Rest());
  const kdtest::Device device = DriverFor(board).Open();
  CALL(device, LoadImage, bank, x, y, width, height, "IMAGE.KDF", format);
}

void LoadFpga(Bytes& input) {
  const BoardType board = kFpgaBoards[input.Byte() % std::size(kFpgaBoards)];
  const int lca = input.Byte() % 2;

  const Round round(board);
  Write("FUZZ.BIN", input.Rest());
  const std::string line = "LCAFILENAME " + std::to_string(lca) + " FUZZ.BIN";
  const kdtest::Device device = DriverFor(board).Open({line});
  device.Run("SINGLESNAP 1");
}

}  // namespace

void Run(Bytes& input) {
  if (input.Byte() % 2 == 0) {
    LoadImage(input);
  } else {
    LoadFpga(input);
  }
}

}  // namespace kdfuzz
