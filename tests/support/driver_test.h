// The fixture of the tests that play a host on a model machine.
#pragma once

#include <gmock/gmock.h>

#include <optional>

#include "tests/support/allocations.h"
#include "tests/support/host.h"
#include "tests/support/scratch.h"
#include "tests/support/system.h"

namespace kdtest {

using kdsim::BoardType;

// Runs in a scratch folder. At its end it unloads the driver, and fails the test if anything was
// leaked, the model saw a violation, or bus mastering is still on. Keep each Device in the test's
// own scope, so that it is closed by then.
class DriverTest : public ::testing::Test {
 protected:
  // Installs the machine and loads the driver for its first board.
  Driver& Start(const kdsim::Machine& machine);
  // One board, and a clock that moves only with the driver.
  Driver& Start(BoardType board);
  // Start, then an open that has to succeed. Throws if it does not.
  Device Open(BoardType board, const std::vector<std::string>& lines = {});
  Device Open(const kdsim::Machine& machine, const std::vector<std::string>& lines = {});

  Driver& TheDriver() { return driver_.value(); }

  // With this line in a section, Log() is what the driver has logged since.
  static constexpr const char* kLogToFile = "SETLOGDEVICE TEST.LOG";
  static std::string Log() { return ReadText("TEST.LOG"); }

  void TearDown() override;

 private:
  Scratch scratch_;
  std::optional<Driver> driver_;
  size_t boards_ = 0;
};

// Waits in real time, for something that another thread does.
bool Eventually(const std::function<bool()>& condition);

// A frame in memory whose rows are those of the model's picture.
struct Frame {
  const void* pixels;
  int bytesPerPixel;
  int input = 1;
  int width = 768;
  int height = 576;
  int pitch = 0;  // 0: rows without a gap
  int board = 0;
};

// What a colour in column x has to become.
using Encode = std::function<uint32_t(kdsim::Rgb colour, int x)>;
inline uint32_t AsGrey(kdsim::Rgb colour, int /*x*/) { return kdsim::Grey(colour); }
inline uint32_t AsRgb555(kdsim::Rgb colour, int /*x*/) { return kdsim::Rgb555(colour); }
inline uint32_t AsRgb32(kdsim::Rgb colour, int /*x*/) { return kdsim::Rgb32(colour); }

// Compares every pixel with the two fields that the board delivered last.
::testing::AssertionResult ShowsPicture(const Frame& frame, const Encode& encode);
// For memory that holds the lines of one field, `frame.height` of them.
::testing::AssertionResult ShowsField(const Frame& frame, const kdsim::CapturedField& field,
                                      const Encode& encode);

}  // namespace kdtest

namespace kdsim {
// For the names of parameterised tests.
void PrintTo(BoardType board, std::ostream* stream);
}  // namespace kdsim
