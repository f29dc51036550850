// What the fuzz targets share: the drivers, a fresh model machine for each input, and the checks
// that every input has to pass however it ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/bytes.h"
#include "tests/support/host.h"

namespace kdfuzz {

using kdsim::BoardType;

// The driver of a board type. Each driver is loaded once and stays for the whole process, because
// libFuzzer's coverage counters of a library must stay mapped. What it keeps from one input to the
// next is what a host's process keeps too.
const kdtest::Driver& DriverFor(BoardType board);

// A machine with this one board, whose clock moves only with the driver, and an empty folder as
// the current one for the files that the input writes. At its end, when every handle is closed,
// the process aborts if the drivers hold memory or anything of the kernel-driver layer, if the
// model saw DMA outside the memory handed out or another violation, or if bus mastering is on.
class Round {
 public:
  explicit Round(BoardType board, const kdsim::Faults& faults = {});
  ~Round();
  Round(const Round&) = delete;
  Round& operator=(const Round&) = delete;
};

// Lines as the driver reads them: at most `length` characters each, without their line ends and
// without what is the host's own responsibility (see harness.cpp).
std::vector<std::string> HostSafeLines(std::string_view text, size_t length);

// kdInterpretString on a copy of the line.
void Interpret(const kdtest::Driver& driver, DeviceHandle* handle, const std::string& line);

}  // namespace kdfuzz
