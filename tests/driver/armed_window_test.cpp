// A snap captures into the window that the DMA programs were given, and only the hand-back of the
// acquire definition gives them a new one. A window that the board does not deliver is an error.
#include "tests/support/driver_test.h"

namespace kdtest {
namespace {

using namespace ::testing;

Error Illegal(const std::string& text) { return {20, text}; }

struct Size {
  int width;
  int lines;  // of a field
};

std::string Mismatch(Size armed, const char* what, Size delivered) {
  return "snap window " + std::to_string(armed.width) + "x" + std::to_string(armed.lines) +
         " != " + what + " " + std::to_string(delivered.width) + "x" +
         std::to_string(delivered.lines) + ", hand the acquire definition back";
}

struct VideoMode {
  int mode;
  Size size;
};

struct Board {
  BoardType type;
  // The ZETA and LX deliver what their timing RAMs mark, the DX what its decoder crops.
  const char* delivers;
  std::optional<Size> armedAtOpen;  // when it does not fit what the board delivers
  std::vector<VideoMode> modes;     // each of another size than the one before
};

const Board kBoards[] = {
    {BoardType::Zeta, "timing", Size{160, 120}, {{2, {640, 240}}, {1, {768, 288}}}},
    {BoardType::Lx, "timing", Size{160, 120}, {{2, {640, 240}}, {1, {768, 288}}}},
    {BoardType::Dx, "crop", std::nullopt, {{4, {640, 240}}, {3, {768, 288}}}},
};

void PrintTo(const Board& board, std::ostream* stream) { *stream << PrintToString(board.type); }

class ArmedWindow : public DriverTest, public WithParamInterface<Board> {
 protected:
  // Without a display, whose program would take the fields as well after the open.
  Device OpenBoard() {
    return Open({.boards = {{.type = GetParam().type}}, .display = {}, .freeRunning = false},
                {"INITBOARD", "SELCOLORMODE 0"});
  }
};

TEST_P(ArmedWindow, AVideoModeReachesTheSnapWithTheHandBackOnly) {
  const Board& board = GetParam();
  const Device device = OpenBoard();
  Size armed = board.armedAtOpen.value_or(Size{768, 288});
  if (board.armedAtOpen) {
    // Every snap says so until the programs get a window that fits.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(device.Run("SINGLESNAP 1"), Illegal(Mismatch(armed, board.delivers, {768, 288})));
    }
  } else {
    EXPECT_EQ(device.Run("SINGLESNAP 1"), kOk);
  }

  for (const auto& [mode, size] : board.modes) {
    SCOPED_TRACE(Message() << "video mode " << mode);
    ASSERT_EQ(device.Run("SELVIDEOMODE " + std::to_string(mode)), kOk);
    const uint32_t fields = kdsim::Inspect().counters.fieldsCaptured;
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(device.Run("SINGLESNAP 1"), Illegal(Mismatch(armed, board.delivers, size)));
    }
    // The ZETA and LX capture all the same, the DX starts nothing.
    if (board.type == BoardType::Dx) {
      EXPECT_EQ(kdsim::Inspect().counters.fieldsCaptured, fields);
    }

    // The DX's definition keeps its size through a video mode; the host sets the new one.
    ASSERT_EQ(device.HandBack([&](AcquireDef& d) {
      EXPECT_EQ(d.width[KD_ODD], board.type == BoardType::Dx ? armed.width : size.width);
      d.width[KD_ODD] = d.width[KD_EVEN] = size.width;
      d.lines[KD_ODD] = d.lines[KD_EVEN] = size.lines;
    }),
              kOk);
    armed = size;
    ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
    EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 1, 1, size.width, 2 * size.lines}, AsGrey));
  }
}

INSTANTIATE_TEST_SUITE_P(, ArmedWindow, ValuesIn(kBoards),
                         [](const auto& test) { return PrintToString(test.param.type); });

class ArmedFields : public DriverTest, public WithParamInterface<BoardType> {};

// A video mode proposes a frame of two fields. Taken into programs that lay out one, the second
// field would be written over the first.
TEST_P(ArmedFields, AVideoModeDoesNotChangeTheFieldsOfTheSnap) {
  const Device device =
      Open({.boards = {{.type = GetParam()}}, .display = {}, .freeRunning = false},
           {"INITBOARD", "SELCOLORMODE 0"});
  ASSERT_EQ(device.HandBack([](AcquireDef& d) {
    d.flags = 1;  // the even field
    d.fieldsPerFrame = 1;
    d.y[KD_ODD] = d.y[KD_EVEN] = 0;
  }),
            kOk);
  ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
  ASSERT_EQ(device.Run("SELVIDEOMODE 1"), kOk);  // of the same window
  EXPECT_EQ(device.Run("SINGLESNAP 1"),
            Illegal("snap fields 1/1 != acquire fields 3/2, hand the acquire definition back"));

  ASSERT_EQ(device.HandBack(), kOk);
  ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 1}, AsGrey));
}

INSTANTIATE_TEST_SUITE_P(, ArmedFields, Values(BoardType::Zeta, BoardType::Lx),
                         PrintToStringParamName());

class WaitedSnap : public DriverTest, public WithParamInterface<BoardType> {};

// As the ZETA's stop of continuous capture reports it. The DX's snap has its own texts.
TEST_P(WaitedSnap, ReportsAnOverrunOfItsOwnFields) {
  const Device device = Open(GetParam(), {"INITBOARD", "SELCOLORMODE 0"});
  ASSERT_EQ(device.HandBack(), kOk);
  const std::pair<kdsim::Faults, std::string> cases[] = {
      {{.fifoOverrun = true}, "SingleSnap() - dma fifo overrun"},
      {{.addressOverrun = true}, "SingleSnap() - dma address overrun"},
  };
  for (const auto& [faults, text] : cases) {
    kdsim::SetFaults(faults);
    EXPECT_EQ(CALL(device, SingleSnap, 1), 34);
    EXPECT_EQ(device.TakeError(), (Error{34, text}));

    // A snap that does not wait cannot tell, and leaves nothing for the next one.
    EXPECT_EQ(device.Run("SINGLESNAP 0"), kOk);
    kdsim::Step(100 * kdsim::kMillisecond);
    kdsim::SetFaults({});
    EXPECT_EQ(CALL(device, SingleSnap, 1), 1);
    EXPECT_EQ(device.TakeError(), kOk);
    EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 1}, AsGrey));
  }
}

INSTANTIATE_TEST_SUITE_P(, WaitedSnap, Values(BoardType::Zeta, BoardType::Lx),
                         PrintToStringParamName());

}  // namespace
}  // namespace kdtest
