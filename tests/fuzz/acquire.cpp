// Acquire definitions followed by a snap, on each board type. The input is the board type, the
// colour mode, the video mode, the kind of snap and then the definition itself.
#include "tests/fuzz/harness.h"

namespace kdfuzz {
namespace {

using enum BoardType;
constexpr BoardType kBoards[] = {Zeta, ZetaNoMsvp, Lx, LxVs, LxA, Dx};

enum Snap { kWaiting, kNotWaiting, kContinuous, kSnaps };

}  // namespace

void Run(Bytes& input) {
  const BoardType board = kBoards[input.Byte() % std::size(kBoards)];
  const uint16_t colourMode = input.Byte();
  const uint16_t videoMode = input.Byte() % 8;
  const uint8_t snap = input.Byte() % kSnaps;
  AcquireDef definition = input.Take<AcquireDef>();

  const Round round(board);
  const kdtest::Driver& driver = DriverFor(board);
  const kdtest::Device device = driver.Open();
  CALL(device, SelColorMode, colourMode);
  CALL(device, SelVideoMode, videoMode);
  CALL(device, SetAcquireDef, &definition);
  if (snap == kContinuous) {
    CALL(device, ContinousSnap);
    kdsim::Step(100 * kdsim::kMillisecond);
    CALL(device, StopContinousSnap);
  } else {
    CALL(device, SingleSnap, snap == kWaiting);
    kdsim::Step(50 * kdsim::kMillisecond);
  }
  CALL(device, GetAcquireDef, &definition);
  CALL(device, SingleSnap, 1);
}

}  // namespace kdfuzz
