// The shortest way from an open to a picture, on each model board.
#include "tests/support/driver_test.h"

namespace kdtest {
namespace {

struct Capture {
  BoardType board;
  int colourMode;
  int bytesPerPixel;
  uint32_t (*encode)(kdsim::Rgb, int);
};

class EveryBoard : public DriverTest, public ::testing::WithParamInterface<Capture> {};

TEST_P(EveryBoard, OpensAndCapturesThePicture) {
  const Capture& capture = GetParam();
  const Device device = Open(capture.board);
  ASSERT_EQ(device.HandBack(), kOk);
  ASSERT_EQ(device.Run("SELCOLORMODE " + std::to_string(capture.colourMode)), kOk);
  ASSERT_EQ(device.Run("SELVIDEOMODE 0"), kOk);
  ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), capture.bytesPerPixel}, capture.encode));
}

INSTANTIATE_TEST_SUITE_P(
    , EveryBoard,
    ::testing::Values(Capture{BoardType::Zeta, 8, 4, AsRgb32},
                      Capture{BoardType::ZetaNoMsvp, 0, 1, AsGrey},
                      Capture{BoardType::Lx, 0, 1, AsGrey}, Capture{BoardType::LxVs, 0, 1, AsGrey},
                      Capture{BoardType::LxA, 7, 2, AsGrey}, Capture{BoardType::Dx, 8, 4, AsRgb32}),
    [](const auto& test) { return ::testing::PrintToString(test.param.board); });

}  // namespace
}  // namespace kdtest
