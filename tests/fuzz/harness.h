// What the driver targets share: the drivers, a board prepared once for many inputs, and the
// checks that every input has to pass however it ends.
//
// Each input runs in a server, a process that has made the input's start and is restored to it
// after every input (or forks a child for each, see rounds.cpp): the input finds the board exactly
// as the last one did, replays alone, and cannot harm the next. The server hands its coverage
// counters back to libFuzzer's process, and a round that crashes, hangs or fails a check makes
// that process abort, so libFuzzer keeps the input; a restore that fails after the server has
// answered makes that process keep the input itself. The replay of the corpus in `./dev test`
// takes the same path.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/bytes.h"
#include "tests/support/host.h"

namespace kdfuzz {

using kdsim::BoardType;

inline constexpr BoardType kAllBoards[] = {BoardType::Zeta, BoardType::ZetaNoMsvp, BoardType::Lx,
                                           BoardType::LxVs, BoardType::LxA,        BoardType::Dx};

// A machine with this one board, whose clock moves only with the driver; the board opened with
// the driver's empty section, and so set up, or left for the input to open. An open board may
// have a colour mode brought in force after the open, where that mode's set-up costs far more
// than an input may (see StartModeFor()), and then a video mode, whose timing a target's inputs
// would otherwise load again and again. Each is selected as a host selects it, and what the call
// leaves in the handle's error is read as a host reads it.
struct Start {
  BoardType board = BoardType::Zeta;
  bool open = false;
  std::optional<uint16_t> colourMode;
  std::optional<uint16_t> videoMode;
  auto operator<=>(const Start&) const = default;
};

// The colour modes that have starts of their own on a board type, one for each set of tables
// that costs that much to load; none where every mode is cheap to select.
std::span<const uint16_t> StartModes(BoardType board);

// The start's colour mode that serves an input's first SELCOLORMODE of `mode`: the one among
// StartModes() that has the same tables, so that selecting `mode` on it is cheap, or none.
std::optional<uint16_t> StartModeFor(BoardType board, uint16_t mode);

// Each driver target defines these three. Starts() lists every start that StartOf() may give, one
// server each. StartOf() reads as much of the input as it needs to choose the
// start. RunRound() reads the whole input again, in the server, with the open device if the start
// has one; the folder is then an empty one for the files that the input writes. After it, every
// handle is closed, and the server aborts if the drivers hold memory or anything of the
// kernel-driver layer, if the model saw DMA outside the memory handed out or another violation, or
// if bus mastering is on.
std::vector<Start> Starts();
Start StartOf(Bytes input);
void RunRound(Bytes& input, const kdtest::Device* device);

// The driver of a board type. Each driver is loaded once, before the first start is made, and
// stays for the whole process: libFuzzer's coverage counters of a library must stay mapped. What
// it keeps from one input to the next is what a host's process keeps too.
const kdtest::Driver& DriverFor(BoardType board);

// Loads every driver, once.
void LoadDrivers();

// Removes the process's folder, which the drivers were loaded from, before it ends by _exit().
void RemoveHome();

// The checks after an input, described at RunRound().
void CheckWhatIsLeft();

[[noreturn]] void Fail(const std::string& what);

// Lines as the driver reads them: at most `length` characters each, without their line ends and
// without what is the host's own responsibility (see harness.cpp).
std::vector<std::string> HostSafeLines(std::string_view text, size_t length);

// HostSafeLines() of any length for an open board of the start, also without the lines that
// would load a large table (see harness.cpp).
std::vector<std::string> LinesFor(const Start& start, std::string_view text);

// What a host sees of the board, folded into `answers`, which each round starts at 0: rounds that
// start alike and take the same input must answer alike, whatever ran before them.
extern uint64_t answers;
void Fold(uint64_t value);
void Fold(std::span<const std::byte> bytes);

// The handle's error code and text, folded and then cleared, as a host reads them after a call.
// Nothing for a null handle.
void FoldError(DeviceHandle* handle);

// What a slot returns, and the error after it.
template <typename Result>
Result Answered(const kdtest::Device& device, Result result) {
  Fold(static_cast<uint64_t>(result));
  FoldError(device.Handle());
  return result;
}

// kdInterpretString on a copy of the line, with what it returns and the error after it folded.
void Interpret(const kdtest::Driver& driver, DeviceHandle* handle, const std::string& line);

}  // namespace kdfuzz
