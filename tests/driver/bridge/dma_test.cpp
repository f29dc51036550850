// From an acquire definition and a colour format to the bridge's registers and to pixels in memory.
#include <algorithm>

#include "tests/driver/bridge/bridge_test.h"

namespace kdtest {
namespace {

using enum kdsim::BoardType;
using ::testing::ElementsAre;

using Dma = DriverTest;

constexpr uint32_t kBuffer = 0x04000000;
constexpr uint32_t kBufferSize = 0x200000;
constexpr uint32_t kScreen = 0xE0000000;
constexpr uint32_t kWidth = 768;
constexpr uint32_t kHeight = 576;
constexpr uint16_t kRawFormat = 0x2000;

// Start, line skip and end of a packed field.
std::array<uint32_t, 3> Programmed(bool odd) {
  // The start and skip registers come in threes, one of four bytes for each plane, so those of the
  // odd field lie 12 bytes further on; there is one end register for each field. Only the first
  // plane is looked at.
  const kdsim::BoardState state = kdsim::Inspect();
  return {state.Register(kDmaStart + 12 * odd), state.Register(kDmaSkip + 12 * odd),
          state.Register(kDmaEnd + 4 * odd)};
}

// Both fields in one place, the odd one a line lower.
struct Window {
  uint32_t target = 0;
  uint16_t x = 0;
  uint16_t y = 0;
  uint16_t width = kWidth;
  uint16_t lines = kHeight / 2;
  // Zero packs the lines, a small value counts lines and a large one bytes;
  // OriginsAndLineStepsPlaceTheFields has an example of each.
  uint32_t lineStep = 0;

  void operator()(AcquireDef& definition) const {
    for (const int field : {KD_EVEN, KD_ODD}) {
      definition.target[field] = target;
      definition.x[field] = x;
      definition.y[field] = y + (field == KD_ODD);
      definition.width[field] = width;
      definition.lines[field] = lines;
      definition.lineStep[field] = lineStep;
    }
  }
};

Error Snap(const Device& device, const Window& window) {
  device.HandBack(window);
  return device.Run("SINGLESNAP 1");
}

// Grey in the low byte, chroma in the high one: U at even x and V at odd x, so two neighbours
// share one colour.
uint32_t AsYuv(kdsim::Rgb colour, int x) {
  return kdsim::Grey(colour) | (x % 2 ? kdsim::ChromaV(colour) : kdsim::ChromaU(colour)) << 8;
}

// The plane holds one byte for every step pixels and has no gaps between lines, so the pointer
// simply moves on: with a step of 16 a line of 768 pixels is 48 bytes.
bool ShowsChroma(const uint8_t* plane, uint32_t step, uint8_t (*chroma)(kdsim::Rgb)) {
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; x += step) {
      if (*plane++ != chroma(kdsim::Picture(1, x, y, 0))) return false;
    }
  }
  return true;
}

TEST_F(Dma, EachFormatHasItsModeWordAndItsPlanes) {
  const struct {
    uint16_t number;
    uint32_t mode;
    uint32_t pixelBytes;
    uint32_t chromaStep;
    Encode encode;
    uint16_t colourMode = 0;  // before the format, if not 0
  } formats[] = {
      {3, 0xAAAAFFC3, 1, 16, AsGrey},
      {4, 0xAAAAFFC2, 1, 4, AsGrey},
      {5, 0xAAAAFFC1, 1, 2, AsGrey},
      // The ZETA makes 16-bit pixels of this mode word only through its colour-space conversion.
      {0, 0xEEEEEE01, 2, 0, AsRgb555, 7},
      {1, 0x39393900, 4, 0, AsRgb32, 8},
      {2, 0xEEEEEE41, 2, 0, AsYuv},
      {6, 0xEEEEEE01, 1, 0, AsGrey},
  };
  const Device device = Open(Zeta);
  for (const auto& format : formats) {
    SCOPED_TRACE(format.number);
    if (format.colourMode) CALL(device, SelColorMode, format.colourMode);
    CALL(device, SelColorMode, kRawFormat | format.number);
    ASSERT_EQ(Snap(device, {}), kOk);

    const kdsim::BoardState state = kdsim::Inspect();
    const uint32_t chroma = format.chromaStep ? kWidth / format.chromaStep : 0;
    // For format 3 the lines take 768, 48 and 48 bytes. The planes follow each other, so the
    // chroma planes start 442368 and 470016 bytes into the buffer, and the picture ends at 497664.
    const uint32_t lineBytes[] = {kWidth * format.pixelBytes, chroma, chroma};
    for (const uint32_t odd : {0, 1}) {
      uint32_t area = kBuffer;
      uint32_t end = 0;
      for (uint32_t plane = 0; plane < 3; ++plane) {
        const uint32_t line = lineBytes[plane];
        const uint32_t at = 12 * odd + 4 * plane;
        EXPECT_EQ(state.Register(kDmaStart + at), line ? area + odd * line : 0) << at;
        // After each line the bridge jumps over one of the other field, so the skip equals a line
        // of the plane. An unused plane has 0 in both registers.
        EXPECT_EQ(state.Register(kDmaSkip + at), line) << at;
        area += kHeight * line;
        if (line) end = area + odd * line;
      }
      // The end register names the last 32-bit word, hence the 4. The end of the odd field lies
      // one line lower, like its start.
      EXPECT_EQ(state.Register(kDmaEnd + 4 * odd), end - 4);
      EXPECT_EQ(state.Register(kDmaMode + 4 * odd), format.mode);
    }

    EXPECT_TRUE(
        ShowsPicture({device.CaptureBuffer(), static_cast<int>(format.pixelBytes)}, format.encode));
    if (!chroma) continue;
    const uint8_t* second = device.CaptureBuffer() + kHeight * kWidth;
    EXPECT_TRUE(ShowsChroma(second, format.chromaStep, kdsim::ChromaU));
    EXPECT_TRUE(ShowsChroma(second + kHeight * chroma, format.chromaStep, kdsim::ChromaV));
  }

  const uint32_t writes = kdsim::Inspect().counters.dmaRegisterWrites;
  // It is the snap that refuses the format, and it has to do so before it writes a DMA register.
  CALL(device, SelColorMode, kRawFormat | 7);
  EXPECT_EQ(Snap(device, {}), (Error{20, "Snap(1,0)sc - illegal video format"}));
  EXPECT_EQ(kdsim::Inspect().counters.dmaRegisterWrites, writes);
}

TEST_F(Dma, AStartRestartsTheFifoAndAStopReportsTheWorseOverrun) {
  const Device device = Open(Zeta);
  ASSERT_EQ(device.HandBack(), kOk);
  kdsim::StartTrace();
  ASSERT_EQ(device.Run("CONTINOUSSNAP"), kOk);
  kdsim::StopTrace();
  Writes writes = TracedWrites();
  std::erase_if(writes, [](const auto& write) { return write.first != kCapture; });
  EXPECT_EQ(
      writes,
      (Writes{{kCapture, 0x8043}, {kCapture, 0x80C3}, {kCapture, 0x8FC3}, {kCapture, 0x80C3}}));

  // The fault lasts for 60 ms and is gone before the stop, so the stop can only report an overrun
  // that was kept.
  const auto suffer = [](const kdsim::Faults& faults) {
    kdsim::SetFaults(faults);
    kdsim::Step(60 * kdsim::kMillisecond);
    kdsim::SetFaults({});
  };
  suffer({.addressOverrun = true});
  suffer({.fifoOverrun = true});
  EXPECT_EQ(device.Run("STOPCONTINOUSSNAP"), (Error{34, "SingleSnap() - dma fifo overrun"}));
  ASSERT_EQ(device.Run("CONTINOUSSNAP"), kOk);
  // The restart leaves these bits at zero, so that the fifo overrun of the first run can't hide
  // the address overrun of the second.
  EXPECT_EQ(kdsim::Inspect().Register(kCapture) & 0xF00, 0U);
  suffer({.addressOverrun = true});
  EXPECT_EQ(device.Run("STOPCONTINOUSSNAP"), (Error{34, "SingleSnap() - dma address overrun"}));
}

TEST_F(Dma, OriginsAndLineStepsPlaceTheFields) {
  const Device device = Open(Dx, {"INITBOARD", "SELCOLORMODE 7"});  // two bytes for a pixel
  // First row: x = 3 at two bytes a pixel is byte 6, rounded down to 4. Second: a step of 16
  // counts lines, so 15 lines of 1280 bytes are skipped. Third: a step of 4096 counts bytes, which
  // leaves 4096 - 1280 to skip.
  const struct {
    Window window;
    uint32_t even;
    uint32_t skip;
    uint32_t size;
  } cases[] = {
      {{.target = 0x1000, .x = 3, .width = 640, .lines = 240}, 0x1004, 1280, 240 * 2560},
      {{.y = 5, .width = 640, .lines = 40, .lineStep = 16}, 5 * 1280, 15 * 1280, 40 * 16 * 1280},
      {{.width = 640, .lines = 240, .lineStep = 4096}, 0, 4096 - 1280, 240 * 4096},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Snap(device, c.window), kOk);
    for (const bool odd : {false, true}) {
      const uint32_t start = kBuffer + c.even + odd * 1280;
      EXPECT_THAT(Programmed(odd), ElementsAre(start, c.skip, start + c.size - 4)) << odd;
    }
  }
}

TEST_F(Dma, NoWindowLeadsTheBridgeOutOfTheBuffer) {
  const Device device = Open(Dx);
  constexpr uint32_t kLastFit = kBufferSize - kWidth * kHeight;
  ASSERT_EQ(Snap(device, {.target = kLastFit}), kOk);
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer() + kLastFit, 1}, AsGrey));
  // By the usual sum the odd field would end one line behind the buffer. Its end register is
  // limited to the last word of the buffer instead, so a picture that fits exactly is still
  // accepted.
  EXPECT_EQ(Programmed(true)[2], kBuffer + kBufferSize - 4);

  const uint32_t writes = kdsim::Inspect().counters.dmaRegisterWrites;
  // Some rows aim at 32-bit wraparound: 0x8000 bytes times 0x2000 lines times a step of 16 is
  // 2^32, which would come out as a size of 0.
  const Window windows[] = {
      {.target = kLastFit + 4},
      {.target = kLastFit, .x = 4},  // only the odd field's last line sticks out
      {.target = kLastFit, .y = 1},
      {.y = 0xFFFE},
      {.target = 0x7FFFFFFC},
      {.lineStep = 0xFFFF},
      {.width = 0x8000, .lines = 0x2000, .lineStep = 16},  // exactly 4 GB
      {.lineStep = kWidth - 4},                            // lines that overlap
      {.width = 0},
      {.lines = 0},
  };
  for (const Window& window : windows) {
    SCOPED_TRACE(&window - windows);
    EXPECT_EQ(Snap(device, window), (Error{20, "Snap()sc - capture window too big"}));
    EXPECT_EQ(kdsim::Inspect().counters.dmaRegisterWrites, writes);
    // A refused window leaves the bank definition alone: it still points to the last good picture.
    EXPECT_EQ(CALL(device, GetBankDefPtr, 0)->address, device.CaptureBuffer() + kLastFit);
  }
}

TEST_F(Dma, TheDisplayTakesThePictureInItsOwnFormat) {
  const std::pair<int, Encode> depths[] = {{1, AsGrey}, {2, AsRgb555}, {4, AsRgb32}};
  for (const auto& [bytes, encode] : depths) {
    SCOPED_TRACE(bytes);
    const kdsim::DisplaySetup card{.bitsPerPixel = static_cast<uint16_t>(8 * bytes)};
    const Device device = Open(MachineWith({{.type = Dx}}, card));
    ASSERT_EQ(Snap(device, {.target = KD_TARGET_DISPLAY, .x = 100, .y = 50}), kOk);
    const auto* screen = static_cast<uint8_t*>(device->accessLinear[KD_ACCESS_DISPLAY]);
    EXPECT_TRUE(ShowsPicture({.pixels = screen + (50 * 1024 + 100) * bytes,
                              .bytesPerPixel = bytes,
                              .pitch = 1024 * bytes},
                             encode));
    // The bank gives the start of the display memory, not the corner of the window. The capture
    // buffer stays out of it, as its first byte shows.
    EXPECT_EQ(CALL(device, GetBankDefPtr, 0)->address, screen);
    EXPECT_EQ(device.CaptureBuffer()[0], 0);
  }
}

TEST_F(Dma, ADisplayWindowIsClippedToTheScreenAndToFourMegabytes) {
  constexpr uint32_t kPitch = 1280 * 4;
  const Device device =
      Open(MachineWith({{.type = Dx}}, kdsim::DisplaySetup{.width = 1280, .height = 1024}));

  // Room for 280 pixels, and for (1024 - 901) / 2 lines of each field.
  ASSERT_EQ(Snap(device, {.target = KD_TARGET_DISPLAY, .x = 1000, .y = 900}), kOk);
  // 1000 pixels of four bytes are 4000 bytes. The skip is two screen lines less the 280 visible
  // pixels, 10240 - 1120.
  const uint32_t corner = kScreen + 900 * kPitch + 4000;
  EXPECT_THAT(Programmed(false),
              ElementsAre(corner, 2 * kPitch - 280 * 4, corner + 61 * 2 * kPitch - 4));

  // A step in bytes switches the clipping off.
  ASSERT_EQ(Snap(device, {.target = KD_TARGET_DISPLAY, .x = 1000, .lineStep = 8192}), kOk);
  EXPECT_THAT(Programmed(false),
              ElementsAre(kScreen + 4000, 8192 - kWidth * 4, kScreen + 4000 + 288 * 8192 - 4));

  // The even field would reach 400 * 5120 + 288 * 10240 = 4997120 bytes into the display, but its
  // end is held at 4 MB, 4194304. The capture is aborted before the next windows are tried.
  Snap(device, {.target = KD_TARGET_DISPLAY, .y = 400});
  EXPECT_EQ(Programmed(false)[2], kScreen + 0x400000 - 4);
  ASSERT_EQ(device.Run("ABORTSNAP 0 0"), kOk);

  const uint32_t writes = kdsim::Inspect().counters.dmaRegisterWrites;
  // The third target lies four screens behind the start, which is where the published display
  // memory ends.
  for (const Window& outside : {Window{.target = KD_TARGET_DISPLAY, .x = 1280},
                                Window{.target = KD_TARGET_DISPLAY, .y = 2000},
                                Window{.target = KD_TARGET_DISPLAY | 4 * 1024 * kPitch}}) {
    EXPECT_EQ(Snap(device, outside), (Error{20, "Snap(1,1)so - capture window too big"}));
  }
  EXPECT_EQ(kdsim::Inspect().counters.dmaRegisterWrites, writes);
}

TEST_F(Dma, BothFieldsGoToOneMemoryOrNowhere) {
  Device device = Open(Dx);
  EXPECT_EQ(device.HandBack([](AcquireDef& split) { split.target[KD_EVEN] = KD_TARGET_DISPLAY; }),
            (Error{20, "SetAcquireDef, overlapping fields"}));
  // The refused definition has changed nothing: the snap still fills the buffer.
  ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 1}, AsGrey));
  device.Close();

  device = Open(MachineWith({{.type = Dx}}, std::nullopt));
  EXPECT_EQ(Snap(device, {.target = KD_TARGET_DISPLAY}), kOk);
  // Without a display card the snap succeeds but captures no field.
  EXPECT_EQ(kdsim::Inspect().counters.fieldsCaptured, 0U);
}

}  // namespace
}  // namespace kdtest
