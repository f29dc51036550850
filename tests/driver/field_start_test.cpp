// The bridge begins each field on a dword. A field whose lines would begin elsewhere cannot land
// where the host asked, so its snap is refused; only the x origin may move a transfer back.
#include <cstring>

#include "tests/support/driver_test.h"

namespace kdtest {
namespace {

using namespace ::testing;

struct Board {
  BoardType type;
  const char* videoMode;  // 768 x 288 a field
};

const Board kBoards[] = {
    {BoardType::Zeta, "SELVIDEOMODE 1"},
    {BoardType::Lx, "SELVIDEOMODE 1"},
    {BoardType::Dx, "SELVIDEOMODE 3"},
};

void PrintTo(const Board& board, std::ostream* stream) { *stream << PrintToString(board.type); }

class FieldStart : public DriverTest, public WithParamInterface<Board> {
 protected:
  // In grey, one byte a pixel, without a display.
  Device OpenBoard() {
    return Open({.boards = {{.type = GetParam().type}}, .display = {}, .freeRunning = false},
                {"INITBOARD", "SELCOLORMODE 0", GetParam().videoMode});
  }

  // The ZETA and LX capture what their timing RAMs mark, the DX what its decoder crops.
  void Narrow(const Device& device, int width) {
    if (GetParam().type == BoardType::Dx) return;
    const std::string fill = "SETVIDEOTIMING 2 152 " + std::to_string(152 + width - 1) + " " +
                             std::to_string(width) + " 0 0";
    ASSERT_EQ(device.Run(fill), kOk);
    ASSERT_EQ(device.Run("LOADTIMINGRAM"), kOk);
  }
};

TEST_P(FieldStart, AFieldThatCannotBeginOnADwordIsRefused) {
  const Device device = OpenBoard();
  const AcquireDef standard = device.Definition();
  struct Case {
    const char* what;
    int width;
    std::function<void(AcquireDef&)> change;
    int element;  // of the field that is off
    int byte;     // where its lines would begin
  };
  const Case cases[] = {
      // The odd field begins one line down, and a line is 766 bytes long.
      {"two fields of 766-byte lines", 766, [](AcquireDef&) {}, KD_ODD, 766},
      {"a field two bytes into the buffer", 768,
       [](AcquireDef& d) {
         d.fieldsPerFrame = 1;
         d.flags = GetParam().type == BoardType::Dx ? 1 : 2;  // the odd field
         d.y[KD_ODD] = d.y[KD_EVEN] = 0;
         d.target[KD_ODD] = 2;
       },
       KD_ODD, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Narrow(device, c.width);
    ASSERT_EQ(device.HandBack([&](AcquireDef& d) {
      d = standard;
      d.width[KD_ODD] = d.width[KD_EVEN] = c.width;
      c.change(d);
    }),
              kOk);
    const uint32_t fields = kdsim::Inspect().counters.fieldsCaptured;
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(device.Run("SINGLESNAP 1"),
                (Error{20, "acquire field" + std::to_string(c.element) + " lines begin at byte " +
                               std::to_string(c.byte) +
                               "!, not on a dword: change the width or the offset"}));
    }
    kdsim::Step(100 * kdsim::kMillisecond);
    EXPECT_EQ(kdsim::Inspect().counters.fieldsCaptured, fields);
  }

  // A window of whole dwords captures, into the same programs.
  Narrow(device, 764);
  ASSERT_EQ(device.HandBack([&](AcquireDef& d) {
    d = standard;
    d.width[KD_ODD] = d.width[KD_EVEN] = 764;
  }),
            kOk);
  ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 1, 1, 764, 576}, AsGrey));
}

// The display mode code of an open may move the capture buffer by any number of bytes. The bridge
// would begin each field at the dword below, so a buffer off a dword takes no snap, and says so
// rather than blame lines that begin on a dword of it; one on a dword takes the picture where it
// begins, and leaves the bytes in front of it alone.
TEST_P(FieldStart, ACaptureBufferOffADwordIsRefused) {
  const auto open = [this](const std::string& offset) {
    return Open({.boards = {{.type = GetParam().type}}, .display = {}, .freeRunning = false},
                {offset, "INITBOARD", "SELCOLORMODE 0", GetParam().videoMode});
  };
  constexpr uint8_t kUntouched = 0xA5;
  constexpr int kAhead = 4;
  const Error refused{33, "Snap - misaligned capture buffer"};
  struct Case {
    const char* line;
    Error wanted;
  };
  const Case cases[] = {
      {"SETFRAMEBUFFEROFFSET 0x401", refused},
      {"SETFRAMEBUFFEROFFSET 0x1002", refused},
      {"SETMEMBASE 0 0 0x203", refused},
      {"SETFRAMEBUFFEROFFSET 0x404", kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Device device = open(c.line);
    ASSERT_EQ(device.HandBack(), kOk);
    uint8_t* const buffer = device.CaptureBuffer();
    std::memset(buffer - kAhead, kUntouched, kAhead);
    const uint32_t fields = kdsim::Inspect().counters.fieldsCaptured;
    EXPECT_EQ(device.Run("SINGLESNAP 1"), c.wanted);
    EXPECT_THAT(std::vector<uint8_t>(buffer - kAhead, buffer), Each(kUntouched));
    if (c.wanted == kOk) {
      EXPECT_TRUE(ShowsPicture({buffer, 1}, AsGrey));
    } else {
      kdsim::Step(100 * kdsim::kMillisecond);
      EXPECT_EQ(kdsim::Inspect().counters.fieldsCaptured, fields);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, FieldStart, ValuesIn(kBoards),
                         [](const auto& test) { return PrintToString(test.param.type); });

}  // namespace
}  // namespace kdtest
