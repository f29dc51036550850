// Pictures from the LX, and the timing and snap steps in which it differs from the ZETA.
#include "tests/driver/lx/lx_test.h"

namespace kdtest::lx {
namespace {

using LxCapture = LxTest;

bool TakesBytePixels() { return kdsim::Inspect().port50 & 0x40; }

// Both channels' bytes side by side.
uint32_t AsTwoChannels(kdsim::Rgb colour, int /*x*/) { return kdsim::Grey(colour) * 0x0101; }

Error Refused(const std::string& snap, const char* program) {
  return Illegal((snap + program + " - colour format 6! not possible on this board").c_str());
}

std::vector<int> MarksAfter(const Device& device, const std::string& line, int ram = 0) {
  EXPECT_EQ(device.Run(line), kOk);
  EXPECT_EQ(device.Run("LOADTIMINGRAM"), kOk);
  std::vector<int> marks;
  const std::vector<uint8_t> entries = kdsim::TimingRam(0, ram);
  for (int entry = 0; entry < std::ssize(entries); ++entry) {
    if (entries[entry] & 0x20) marks.push_back(entry);
  }
  return marks;
}

TEST_F(LxCapture, EachChannelHasItsOwnTables) {
  const Device device = Open(BoardType::Lx);
  ASSERT_EQ(device.HandBack(), kOk);
  uint16_t inverse[256];
  for (int entry = 0; entry < 256; ++entry) inverse[entry] = 255 - entry;
  ASSERT_EQ(device.Run("WRITELUTLIN 3"), kOk);
  CALL(device, WriteLUTEntries, 0x0203, 0, 256, inverse);
  ASSERT_EQ(device.Run("SELINPUT 3"), kOk);
  ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 1, 3}, [&](kdsim::Rgb colour, int x) {
    return x % 2 ? inverse[kdsim::Grey(colour)] : kdsim::Grey(colour);
  }));

  // No hand-back: a new colour mode alone has to arm the DMA again.
  ASSERT_EQ(device.Run("SELINPUTLUT 0"), kOk);
  ASSERT_EQ(device.Run("SELCOLORMODE 7"), kOk);
  ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 2, 3}, AsTwoChannels));
}

TEST_F(LxCapture, AModeChosenAheadOfInitBoardIsTheOneCaptured) {
  const Device device = Open(BoardType::Lx, {"SELCOLORMODE 7", "INITBOARD"});
  ASSERT_EQ(device.HandBack(), kOk);
  ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
  EXPECT_EQ(CALL(device, SelColorMode, KD_QUERY), 7);
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 2}, AsTwoChannels));
  EXPECT_FALSE(TakesBytePixels());

  const Device refused = TheDriver().Open({"SELCOLORMODE 1", "INITBOARD"});
  EXPECT_EQ(refused.OpenResult(), 20);
  EXPECT_EQ(refused.TakeError(), (Error{0x4014, "SelColorMode(1!)"}));
}

TEST_F(LxCapture, SixtyHertzModeRunsContinuouslyAndStopsWithoutComplaint) {
  const Device device = Open(BoardType::Lx, {"INITBOARD", "SETLOWPASSFREQ 40.0", "SELVIDEOMODE 2"});
  EXPECT_EQ(CALL(device, SetLowPassFreq, KD_QUERY), 6);
  ASSERT_EQ(device.HandBack(), kOk);
  ASSERT_EQ(device.Run("CONTINOUSSNAP"), kOk);
  ASSERT_EQ(device.Run("SELINPUT 2"), kOk);
  ASSERT_EQ(device.Run("SETPIXELFREQ 13.5"), kOk);
  kdsim::Step(100 * kdsim::kMillisecond);
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 1, 2, 640, 480}, AsGrey));

  kdsim::SetFaults({.fifoOverrun = true});
  kdsim::Step(100 * kdsim::kMillisecond);
  EXPECT_EQ(WritesOf(device, "STOPCONTINOUSSNAP"),
            (Writes{{kLcaControl, 0xE20}, {kLcaControl, 0x820}}));
  EXPECT_EQ(CALL(device, GetDeviceInfo, 14, 0, 0), 0);
}

TEST_F(LxCapture, SignalVariantFollowsTheArmedProgram) {
  const Device device = Open(BoardType::Lx);
  const auto snapInto = [&](uint32_t target) {
    EXPECT_EQ(device.HandBack([&](AcquireDef& definition) {
      definition.target[KD_ODD] = definition.target[KD_EVEN] = target;
    }),
              kOk);
    EXPECT_EQ(device.Run("SINGLESNAP 1"), kOk);
  };
  snapInto(KD_TARGET_DISPLAY);
  EXPECT_FALSE(TakesBytePixels());
  EXPECT_TRUE(ShowsPicture(
      {.pixels = device->accessLinear[KD_ACCESS_DISPLAY], .bytesPerPixel = 4, .pitch = 4 * 1024},
      [](kdsim::Rgb colour, int) { return kdsim::Grey(colour) * 0x010101; }));

  snapInto(0);
  EXPECT_TRUE(TakesBytePixels());
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 1}, AsGrey));
}

// The LX-A has one channel and so no byte pixels. It opens in colour mode 0 all the same, and a
// snap that would want them must leave memory alone, whether they go to the capture buffer or to a
// display of 8 bits.
TEST_F(LxCapture, LxAStartsNoCaptureInBytePixels) {
  const struct {
    uint16_t displayBits;
    uint32_t target;
    const char* program;
  } cases[] = {{32, 0, "sc"}, {8, KD_TARGET_DISPLAY, "so"}};
  for (const auto& [displayBits, target, program] : cases) {
    SCOPED_TRACE(program);
    const Device device = Open({.boards = {{.type = BoardType::LxA}},
                                .display = kdsim::DisplaySetup{.bitsPerPixel = displayBits},
                                .freeRunning = false});
    EXPECT_EQ(CALL(device, SelColorMode, KD_QUERY), 0);
    ASSERT_EQ(device.HandBack([&](AcquireDef& definition) {
      definition.target[KD_ODD] = definition.target[KD_EVEN] = target;
    }),
              kOk);
    const uint32_t dmaWrites = kdsim::Inspect().counters.dmaRegisterWrites;
    EXPECT_EQ(device.Run("SINGLESNAP 1"), Refused("Snap(1,0)", program));
    EXPECT_EQ(device.Run("CONTINOUSSNAP"), Refused("Snap(-1,0)", program));
    kdsim::Step(100 * kdsim::kMillisecond);
    EXPECT_THAT(kdsim::CapturedFields(), IsEmpty());
    EXPECT_EQ(kdsim::Inspect().counters.dmaRegisterWrites, dmaWrites);
    EXPECT_EQ(CALL(device, GetDeviceInfo, 14, 0, 0), 0) << "no continuous capture";
  }

  // In words, the missing second channel gives the high bytes.
  const Device device = Open(BoardType::LxA);
  ASSERT_EQ(device.HandBack(), kOk);
  ASSERT_EQ(device.Run("SINGLESNAP 1"), Refused("Snap(1,0)", "sc"));
  ASSERT_EQ(device.Run("SELCOLORMODE 7"), kOk);
  ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 2}, AsGrey));
}

// The worker's snap of a frame that cannot come ends at once, and leaves the last picture alone.
TEST_F(LxCapture, LxAWorkerDoesNotWaitForARefusedSnap) {
  const Device device = Open({.boards = {{.type = BoardType::LxA}},
                              .display = kdsim::DisplaySetup{.bitsPerPixel = 8},
                              .freeRunning = false},
                             {"INITBOARD", "SELCOLORMODE 7"});
  ASSERT_EQ(device.HandBack(), kOk);
  ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
  ASSERT_EQ(device.HandBack([](AcquireDef& definition) {
    definition.target[KD_ODD] = definition.target[KD_EVEN] = KD_TARGET_DISPLAY;
  }),
            kOk);

  Waitable event(Waitable::kEvent);
  ASSERT_NE(CALL(device, RequestSnapEvent, event.Handle()), 0);
  // The worker gives up on a frame that does not come after 10 s.
  EXPECT_TRUE(event.Wait(std::chrono::seconds(2)));
  EXPECT_EQ(device.TakeError(), Refused("Snap(1,0)", "so"));
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 2}, AsGrey));
}

// Formats 0 and 6 share one mode word. What arrives follows the board's signal variant bit alone,
// not the window that the driver armed, or a wrong variant would pass unseen.
TEST_F(LxCapture, SignalVariantBitAloneDecidesThePixelSize) {
  const struct {
    BoardType board;
    const char* colourMode;
    bool bytes;
    int bytesPerPixel;
    Encode encode;
  } cases[] = {
      {BoardType::Lx, "SELCOLORMODE 0", false, 2, AsTwoChannels},
      {BoardType::LxVs, "SELCOLORMODE 7", true, 1, AsGrey},
      // Without the second channel, every second byte stays empty.
      {BoardType::LxA, "SELCOLORMODE 7", true, 1,
       [](kdsim::Rgb colour, int x) { return x % 2 ? 0U : uint32_t{kdsim::Grey(colour)}; }},
  };
  for (const auto& [board, colourMode, bytes, bytesPerPixel, encode] : cases) {
    SCOPED_TRACE(colourMode);
    const Device device = Open(board);
    ASSERT_EQ(device.HandBack(), kOk);
    ASSERT_EQ(device.Run(colourMode), kOk);
    ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
    ASSERT_NE(TakesBytePixels(), bytes);
    ASSERT_EQ(device.Run(bytes ? "CHIPWRITEDATA 5 0 64 6 1 1" : "CHIPWRITEDATA 5 0 64 6 1 0"), kOk);
    const Error overrun{34, "SingleSnap() - dma address overrun"};
    ASSERT_EQ(device.Run("SINGLESNAP 1"), bytes ? kOk : overrun);

    const kdsim::CapturedField field = kdsim::CapturedFields().back();
    EXPECT_EQ(field.cut, !bytes) << "words overrun a window of bytes";
    const uint8_t* line = kdsim::Memory(field.address, 768 * bytesPerPixel);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(ShowsField({line, bytesPerPixel, 1, 768, 1}, field, encode));
  }
}

TEST_F(LxCapture, OldestBoardsMarkBytePixelsInPairs) {
  const Device device = Open(kdsim::BoardSetup{.type = BoardType::Lx, .revision = "1.29"});
  EXPECT_THAT(MarksAfter(device, "SETVIDEOTIMING 2 10 29 10 0 0"),
              ElementsAre(12, 13, 16, 17, 20, 21, 24, 25, 28, 29));
  EXPECT_THAT(MarksAfter(device, "SETVIDEOTIMING 2 11 14 4 0 0"), ElementsAre(12, 13, 14, 15));
  EXPECT_THAT(MarksAfter(device, "SETVIDEOTIMING 2 10 12 3 0 0"), ElementsAre(10, 11, 12, 13));
  EXPECT_THAT(MarksAfter(device, "SETVIDEOTIMING 2 4093 5000 9 0 0"), ElementsAre(4094, 4095));
  EXPECT_THAT(MarksAfter(device, "SETVIDEOTIMING 3 10 13 2 0 0", 1), ElementsAre(11, 13));

  // A video mode's window is paired only while it is spread, which shows at an odd width.
  device->block->maxWidth = 3;
  EXPECT_THAT(MarksAfter(device, "SELVIDEOMODE 1"), ElementsAre(152, 153, 154));
  ASSERT_EQ(device.Run("SETSCALERMODE 0 1 0"), kOk);
  EXPECT_THAT(MarksAfter(device, "SELVIDEOMODE 1"), ElementsAre(152, 153, 154, 155));

  ASSERT_EQ(device.Run("SELCOLORMODE 7"), kOk);
  EXPECT_THAT(MarksAfter(device, "SETVIDEOTIMING 2 10 13 2 0 0"), ElementsAre(11, 13));
}

TEST_F(LxCapture, LaterBoardsMarkSinglePixels) {
  const Device device = Open(kdsim::BoardSetup{.type = BoardType::Lx, .revision = "1.3"});
  EXPECT_THAT(MarksAfter(device, "SETVIDEOTIMING 2 10 13 2 0 0"), ElementsAre(11, 13));
}

}  // namespace
}  // namespace kdtest::lx
