// A colour mode leaves the video mode in force as it was: selecting that video mode again changes
// nothing on the board. A host, and the acquire fuzzer, may therefore select the video mode first.
#include <cstring>

#include "tests/support/driver_test.h"

namespace kdtest {
namespace {

using enum BoardType;

class VideoModeKept : public DriverTest, public ::testing::WithParamInterface<BoardType> {};

// What the board holds of a video mode and of a colour mode, without the counts of its traffic.
struct Seen {
  kdsim::BoardState board;
  std::vector<uint8_t> pixelTiming;
  std::vector<uint8_t> lineTiming;
  AcquireDef definition;

  // The DX has no timing RAMs.
  static Seen Of(const Device& device, bool timed) {
    return {kdsim::Inspect(), timed ? kdsim::TimingRam(0, 0) : std::vector<uint8_t>{},
            timed ? kdsim::TimingRam(0, 1) : std::vector<uint8_t>{}, device.Definition()};
  }
};

void ExpectSame(const Seen& before, const Seen& after) {
  EXPECT_EQ(before.board.registers, after.board.registers);
  EXPECT_EQ(before.board.port30, after.board.port30);
  EXPECT_EQ(before.board.port50, after.board.port50);
  EXPECT_EQ(before.board.port60, after.board.port60);
  EXPECT_EQ(before.board.synthesiser, after.board.synthesiser);
  EXPECT_EQ(before.board.lca, after.board.lca);
  EXPECT_EQ(before.board.videoProcessor, after.board.videoProcessor);
  EXPECT_EQ(before.board.decoder, after.board.decoder);
  EXPECT_EQ(before.board.counters.timingRamWrites, after.board.counters.timingRamWrites);
  EXPECT_EQ(before.pixelTiming, after.pixelTiming);
  EXPECT_EQ(before.lineTiming, after.lineTiming);
  EXPECT_EQ(std::memcmp(&before.definition, &after.definition, sizeof(AcquireDef)), 0);
}

TEST_P(VideoModeKept, AfterEveryColourMode) {
  const bool timed = GetParam() != Dx;
  const Device device = Open({.boards = {{.type = GetParam()}},
                              .freeRunning = false,
                              .accessCost = 2 * kdsim::kMicrosecond});
  // One of each kind of set-up: one byte, the identity table, the linear tables, the 5-5-5
  // table, the input table off, 16 bits without a table, a raw format, a mode without a format.
  for (const int colourMode : {0, 10, 8, 15, 17, 25, 0x2001, 3}) {
    for (int videoMode = 0; videoMode < 8; ++videoMode) {
      SCOPED_TRACE("SELVIDEOMODE " + std::to_string(videoMode) + ", SELCOLORMODE " +
                   std::to_string(colourMode));
      // From another colour mode, so that the mode's set-up runs.
      device.Run("SELCOLORMODE 9");
      device.Run("SELVIDEOMODE " + std::to_string(videoMode));
      device.Run("SELCOLORMODE " + std::to_string(colourMode));
      const Seen before = Seen::Of(device, timed);
      device.Run("SELVIDEOMODE " + std::to_string(videoMode));
      ExpectSame(before, Seen::Of(device, timed));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, VideoModeKept, ::testing::Values(Zeta, ZetaNoMsvp, Lx, LxVs, LxA, Dx),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace kdtest
