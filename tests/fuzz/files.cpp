// Image files for LOADIMAGE, raw or KDIFF, on an open board: the board type, the format, bank, x,
// y, width and height as words, then the file. The FPGA files, which an open reads, are in opens.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "tests/fuzz/harness.h"

namespace kdfuzz {
namespace {

using enum BoardType;
constexpr BoardType kImageBoards[] = {Zeta, Lx, Dx};

BoardType ImageBoard(Bytes& input) { return kImageBoards[input.Byte() % std::size(kImageBoards)]; }

// Straight to the kernel: a stream's buffer and a copy of the bytes would be blocks of the round,
// which its restore puts back.
void Write(const char* name, std::string_view bytes) {
  const int file = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) Fail(std::string("cannot create ") + name);
  while (!bytes.empty()) {
    const ssize_t written = write(file, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) Fail(std::string("cannot write ") + name);
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  close(file);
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

  Write("IMAGE.KDF", input.RestInPlace());
  CALL(*device, LoadImage, bank, x, y, width, height, "IMAGE.KDF", format);
  FoldError(device->Handle());
}

}  // namespace kdfuzz
