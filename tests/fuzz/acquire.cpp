// Acquire definitions followed by a snap, on each board type. The input is the board type, the
// colour mode, the video mode, the kind of snap and then the definition itself. A colour mode
// whose set-up is costly is the start's.
#include "tests/fuzz/harness.h"

namespace kdfuzz {
namespace {

using enum BoardType;
constexpr BoardType kBoards[] = {Zeta, ZetaNoMsvp, Lx, LxVs, LxA, Dx};

enum Snap { kWaiting, kNotWaiting, kContinuous, kSnaps };

BoardType BoardOf(Bytes& input) { return kBoards[input.Byte() % std::size(kBoards)]; }

}  // namespace

Start StartOf(Bytes input) {
  const BoardType board = BoardOf(input);
  return {.board = board, .open = true, .colourMode = StartModeFor(board, input.Byte())};
}

void RunRound(Bytes& input, const kdtest::Device* open) {
  BoardOf(input);
  const uint16_t colourMode = input.Byte();
  const uint16_t videoMode = input.Byte() % 8;
  const uint8_t snap = input.Byte() % kSnaps;
  AcquireDef definition = input.Take<AcquireDef>();

  // Each call's result and the error after it, as a host that checks every call sees them.
  const kdtest::Device& device = *open;
  Answered(device, CALL(device, SelColorMode, colourMode));
  Answered(device, CALL(device, SelVideoMode, videoMode));
  CALL(device, SetAcquireDef, &definition);
  FoldError(device.Handle());
  if (snap == kContinuous) {
    CALL(device, ContinousSnap);
    FoldError(device.Handle());
    kdsim::Step(100 * kdsim::kMillisecond);
    Answered(device, CALL(device, StopContinousSnap));
  } else {
    Answered(device, CALL(device, SingleSnap, snap == kWaiting));
    kdsim::Step(50 * kdsim::kMillisecond);
  }
  CALL(device, GetAcquireDef, &definition);
  FoldError(device.Handle());
  Fold(std::as_bytes(std::span(&definition, 1)));
  Answered(device, CALL(device, SingleSnap, 1));
}

}  // namespace kdfuzz
