// Acquire definitions followed by a snap, on each board type. The input is the board type, the
// colour mode, the video mode, the kind of snap and then the definition itself. A colour mode
// whose set-up is costly is the start's, and so is the video mode.
#include "tests/fuzz/harness.h"

namespace kdfuzz {
namespace {

using enum BoardType;
constexpr BoardType kBoards[] = {Zeta, ZetaNoMsvp, Lx, LxVs, LxA, Dx};
constexpr uint16_t kVideoModes = 8;

enum Snap { kWaiting, kNotWaiting, kContinuous, kSnaps };

BoardType BoardOf(Bytes& input) { return kBoards[input.Byte() % std::size(kBoards)]; }

// The ZETA and the LX load both timing RAMs bit by bit over the serial bus when a video mode
// changes them, most of what an input would cost; the lines targets fuzz SELVIDEOMODE itself. So
// the open board has a start for each video mode of the inputs. The ZETA's converted colour modes,
// which few inputs ask for, have two: the open's own mode, whose 576 lines every mode here but 2
// and 4 has or keeps, and mode 2 for those two of 480 lines. An input on them selects its mode at
// the cost of what differs, with the timing RAMs in step.
constexpr uint16_t kStartOf480Lines = 2;

uint16_t VideoModeOf(Bytes& input) { return input.Byte() % kVideoModes; }

std::optional<uint16_t> VideoStartFor(const std::optional<uint16_t>& colourMode, uint16_t mode) {
  if (!colourMode) return mode;
  if (mode == 2 || mode == 4) return kStartOf480Lines;
  return std::nullopt;
}

}  // namespace

std::vector<Start> Starts() {
  std::vector<Start> starts;
  for (const BoardType board : kBoards) {
    for (uint16_t videoMode = 0; videoMode < kVideoModes; ++videoMode) {
      starts.push_back(
          {.board = board, .open = true, .colourMode = std::nullopt, .videoMode = videoMode});
    }
    for (const uint16_t colourMode : StartModes(board)) {
      for (const std::optional<uint16_t> videoMode :
           {std::optional<uint16_t>(), std::optional(kStartOf480Lines)}) {
        starts.push_back(
            {.board = board, .open = true, .colourMode = colourMode, .videoMode = videoMode});
      }
    }
  }
  return starts;
}

Start StartOf(Bytes input) {
  const BoardType board = BoardOf(input);
  const std::optional<uint16_t> colourMode = StartModeFor(board, input.Byte());
  return {.board = board,
          .open = true,
          .colourMode = colourMode,
          .videoMode = VideoStartFor(colourMode, VideoModeOf(input))};
}

void RunRound(Bytes& input, const kdtest::Device* open) {
  const Start start = StartOf(input);
  BoardOf(input);
  const uint16_t colourMode = input.Byte();
  const uint16_t videoMode = VideoModeOf(input);
  const uint8_t snap = input.Byte() % kSnaps;
  AcquireDef definition = input.Take<AcquireDef>();

  // Each call's result and the error after it, as a host that checks every call sees them. The
  // start's video mode is left out, which would only be selected again: no colour mode selects a
  // video mode or loads the timing RAMs, and what a video mode programs does not depend on the
  // colour mode. (On older LX boards the timing follows the colour format in the spread window of
  // SETSCALERMODE alone, which no input here sets.)
  const kdtest::Device& device = *open;
  Answered(device, CALL(device, SelColorMode, colourMode));
  if (start.videoMode != videoMode) Answered(device, CALL(device, SelVideoMode, videoMode));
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
