// Single and continuous snaps on the DX board.
#include <cstring>

#include "tests/driver/dx/dx_test.h"

namespace kdtest {
namespace {

using namespace ::testing;
using kdsim::kMillisecond;

using DxSnap = DriverTest;

// Luma goes in the low byte and one chroma byte above it: U at even x, V at odd x.
uint32_t AsYuv(kdsim::Rgb colour, int x) {
  return kdsim::Grey(colour) | (x % 2 ? kdsim::ChromaV(colour) : kdsim::ChromaU(colour)) << 8;
}

uint32_t FieldsCaptured() { return kdsim::Inspect().counters.fieldsCaptured; }

TEST_F(DxSnap, DeliversThePictureInEveryPackedFormat) {
  const std::tuple<int, int, int> standards[] = {{3, 768, 288}, {4, 640, 240}};
  const std::tuple<int, int, Encode> formats[] = {
      {0, 1, AsGrey}, {7, 2, AsRgb555}, {8, 4, AsRgb32}, {13, 2, AsYuv}};
  const Device device = Open(BoardType::Dx);
  int input = 0;
  for (const auto& [videoMode, width, lines] : standards) {
    for (const auto& [colourMode, bytes, encode] : formats) {
      SCOPED_TRACE(Message() << "video mode " << videoMode << ", colour mode " << colourMode);
      // The input is declared outside both loops, so the eight combinations run through 1, 2, 3,
      // 1, 2, 3, 1, 2 and no capture uses the input of the one before it.
      input = input % 3 + 1;
      CALL(device, SelInput, input);
      CALL(device, SelVideoMode, videoMode);
      CALL(device, SelColorMode, colourMode);
      ASSERT_EQ(device.HandBack([&](AcquireDef& d) { SetWindow(d, width, lines); }), kOk);
      ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
      // The window counts the lines of one field and the picture holds both, so 288 lines give 576
      // rows.
      EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), bytes, input, width, 2 * lines}, encode));
      EXPECT_EQ(CaptureBits(), 0U);
      EXPECT_FALSE(kdsim::Inspect().BusMastering());
    }
  }
}

TEST_F(DxSnap, OneFieldComesFromItsOwnElement) {
  const Device device = Open(BoardType::Dx);
  for (const auto& [videoMode, colourMode, bytes] : {std::tuple{3, 0, 1}, {4, 8, 4}}) {
    for (const bool odd : {false, true}) {
      CALL(device, SelVideoMode, videoMode);
      CALL(device, SelColorMode, colourMode);
      device.HandBack([&](AcquireDef& d) {
        SetWindow(d, 640, 240);
        d.flags = odd;
        d.fieldsPerFrame = 1;
        d.y[KD_ODD] = 0;
        // The larger field, 640 x 240 at 4 bytes, takes 614400 bytes and ends below 0x100000
        // (1048576), so the two targets do not overlap and the address shows which element was
        // used.
        d.target[KD_ODD] = 0x100000;
      });
      const uint32_t before = FieldsCaptured();
      ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
      ASSERT_EQ(FieldsCaptured(), before + 1);
      const kdsim::CapturedField field = kdsim::CapturedFields().back();
      EXPECT_EQ(field.firstRow, odd);
      EXPECT_TRUE(ShowsField({device.CaptureBuffer() + (odd ? 0x100000 : 0), bytes, 1, 640, 240},
                             field, bytes == 1 ? AsGrey : AsRgb32));
    }
  }
}

TEST_F(DxSnap, ASpreadWindowIsScaledDown) {
  const Device device = Open(BoardType::Dx);
  CALL(device, SetScalerMode, 0, 1, 0);
  device.HandBack([](AcquireDef& d) { SetWindow(d, 384, 288); });
  ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
  for (int x = 0; x < 384; ++x) {
    // Pixel x comes from source column 2 * x, so the last one, 383, shows column 766: the window
    // spans the line instead of cutting it off halfway.
    ASSERT_EQ(device.CaptureBuffer()[101 * 384 + x], kdsim::Grey(kdsim::Picture(1, 2 * x, 101, 0)));
  }

  // Ten bits of crop width: 1024 would wrap to 0.
  const std::array<uint8_t, 2> crop{Decoder(34), Decoder(36)};
  // Both ends count: 152 to 1175 is 1024 wide and is refused, 152 to 1174 is 1023 and fits. The
  // timing itself is accepted; the check comes when it is loaded.
  ASSERT_EQ(device.Run("SETVIDEOTIMING 0 152 1175 1 32 1"), kOk);
  EXPECT_EQ(device.Run("LOADTIMINGRAM"), (Error{20, "LoadTimingRam - capture window too big"}));
  // A refused load must leave the decoder's crop registers as they were.
  EXPECT_THAT(crop, ElementsAre(Decoder(34), Decoder(36)));
  ASSERT_EQ(device.Run("SETVIDEOTIMING 0 152 1174 1 32 1"), kOk);
  EXPECT_EQ(device.Run("LOADTIMINGRAM"), kOk);
  // Register 34 has the low eight bits of the width, bits 2 and 3 of register 36 the upper two:
  // 0xFF | 3 << 8 is 1023.
  EXPECT_EQ(Decoder(34) | (Decoder(36) >> 2 & 3) << 8, 1023);
}

TEST_F(DxSnap, GoesToTheDisplay) {
  const Device device = Open(BoardType::Dx);
  device.HandBack([](AcquireDef& d) { d.target[KD_ODD] = d.target[KD_EVEN] = KD_TARGET_DISPLAY; });
  ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
  EXPECT_TRUE(ShowsPicture(
      {.pixels = device->accessLinear[KD_ACCESS_DISPLAY], .bytesPerPixel = 4, .pitch = 4096},
      AsRgb32));

  kdsim::SetFaults({.fifoOverrun = true});
  EXPECT_EQ(device.Run("SINGLESNAP 1"), (Error{34, "Snap()wo - dma fifo overrun"}));
  CALL(device, SelColorMode, 0xA007);
  // The overrun fault is still set, yet the format error is what comes back.
  EXPECT_EQ(device.Run("CONTINOUSSNAP"), (Error{20, "Snap(-1,0)so - illegal video format"}));
}

TEST_F(DxSnap, ChecksTheDefinition) {
  const Device device = Open(BoardType::Dx);
  AcquireDef definition = device.Definition();
  definition.y[KD_EVEN] = 5;
  CALL(device, SetAcquireDef, &definition);
  EXPECT_THAT(definition.y, ElementsAre(5, 1, 0, 0));
  for (const int fields : {0, 3}) {
    EXPECT_EQ(device.HandBack([&](AcquireDef& d) { d.fieldsPerFrame = fields; }),
              (Error{20, "SetAcquireDef, fields/frame : " + std::to_string(fields) + "!"}));
  }
  // The refused field counts 0 and 3 must not have reached the stored definition, which still
  // equals the one set with y[KD_EVEN] = 5.
  const AcquireDef stored = device.Definition();
  EXPECT_EQ(std::memcmp(&stored, &definition, sizeof stored), 0);
  // Moving one field alone to the display is refused, whereas GoesToTheDisplay moves both.
  EXPECT_EQ(device.HandBack([](AcquireDef& d) { d.target[KD_EVEN] = KD_TARGET_DISPLAY; }),
            (Error{20, "SetAcquireDef, overlapping fields"}));

  device.HandBack([](AcquireDef& d) { d.target[KD_ODD] = d.target[KD_EVEN] = 0x1F0000; });
  EXPECT_EQ(device.Run("SINGLESNAP 1"), (Error{20, "Snap()sc - capture window too big"}));
  EXPECT_EQ(FieldsCaptured(), 0U);

  // The decoder keeps the sizes of its crop and of its output in ten bits. In grey the output
  // counts pairs of pixels, the crop does not.
  const std::tuple<int, int, int> tooBig[] = {{0, 1024, 288}, {0, 2046, 100}, {0, 640, 1024}};
  // With 1024 grey pixels the output is 512 pairs and would fit, but the crop does not; 2046
  // pixels make 1023 pairs, and again only the crop is too wide. The last case exceeds the limit
  // in lines.
  for (const auto& [colourMode, width, lines] : tooBig) {
    SCOPED_TRACE(Message() << width << " x " << lines);
    CALL(device, SelColorMode, colourMode);
    EXPECT_EQ(device.HandBack([&](AcquireDef& d) {
      d.target[KD_ODD] = d.target[KD_EVEN] = 0;
      SetWindow(d, width, lines);
    }),
              (Error{20, "SetAcquireDef - capture window too big"}));
    EXPECT_EQ(device.Run("SINGLESNAP 1"), (Error{20, "Snap()sc - capture window too big"}));
  }
  CALL(device, SelColorMode, 8);
  device.HandBack([](AcquireDef& d) {
    SetWindow(d, 1023, 100);
    d.y[KD_ODD] = 1;
    d.y[KD_EVEN] = 0;
  });
  EXPECT_EQ(device.Run("SINGLESNAP 1"), kOk);
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 4, 1, 1023, 200}, AsRgb32));
  // The count runs over the whole test, so the refused snaps captured nothing and both fields
  // belong to the last one.
  EXPECT_EQ(FieldsCaptured(), 2U);
}

TEST_F(DxSnap, StartsAndStops) {
  const Device device = Open(BoardType::Dx);
  // Runs a line and takes the state right after it, before simulated time is stepped any further.
  const auto state = [&](const char* line) {
    EXPECT_EQ(device.Run(line), kOk) << line;
    return std::tuple(CaptureBits(), kdsim::Inspect().BusMastering(),
                      CALL(device, GetDeviceInfo, 14, 0, 0));
  };
  const auto fieldsWithin = [](int milliseconds) {
    const uint32_t before = FieldsCaptured();
    kdsim::Step(milliseconds * kMillisecond);
    return FieldsCaptured() - before;
  };
  EXPECT_THAT(state("STOPCONTINOUSSNAP"), FieldsAre(0, false, 0));
  // With 0 the snap returns while the capture is still pending; its two fields arrive later, and
  // no more follow although 200 ms have room for ten.
  EXPECT_THAT(state("SINGLESNAP 0"), FieldsAre(12, true, 0));
  EXPECT_EQ(fieldsWithin(200), 2U);

  EXPECT_THAT(state("CONTINOUSSNAP"), FieldsAre(3, true, 1));
  fieldsWithin(40);
  kdsim::StartTrace();
  EXPECT_THAT(state("CONTINOUSSNAP"), FieldsAre(3, true, 1));
  // Starting again while running must not touch the board, and the fields keep coming every 20 ms,
  // ten in 200 ms.
  EXPECT_THAT(kdsim::RegisterWrites(), IsEmpty());
  EXPECT_EQ(fieldsWithin(200), 10U);
  // Stopping clears the capture bits but leaves bus mastering on, and a field already under way
  // may still be counted.
  EXPECT_THAT(state("STOPCONTINOUSSNAP"), FieldsAre(0, true, 0));
  EXPECT_LE(fieldsWithin(200), 1U);

  state("CONTINOUSSNAP");
  // A waiting single snap also ends the continuous one.
  EXPECT_THAT(state("SINGLESNAP 1"), FieldsAre(0, false, 0));
  state("CONTINOUSSNAP");
  fieldsWithin(50);
  // Unlike a stop, an abort turns bus mastering off at once, so not even one more field arrives.
  EXPECT_THAT(state("ABORTSNAP 0 0"), FieldsAre(0, false, 0));
  EXPECT_EQ(fieldsWithin(200), 0U);
}

TEST_F(DxSnap, ReportsWhatWentWrongAndRecovers) {
  const std::pair<kdsim::Faults, Error> cases[] = {
      {{.noSignal = true}, {100, ""}},
      {{.noSync = true}, {100, ""}},
      {{.fifoOverrun = true}, {34, "Snap()wc - dma fifo overrun"}},
      {{.addressOverrun = true}, {34, "Snap()wc - dma address overrun"}},
      {{.captureNeverEnds = true}, {34, "Snap()wc - capture timeout"}},
  };
  const Device device = Open(BoardType::Dx);
  for (const auto& [faults, error] : cases) {
    kdsim::SetFaults(faults);
    const kdsim::Nanoseconds start = kdsim::Now();
    EXPECT_EQ(device.Run("SINGLESNAP 1"), error);
    if (faults.captureNeverEnds) {
      // The timeout is measured on the simulated clock, in nanoseconds, hence the division to
      // milliseconds.
      EXPECT_NEAR((kdsim::Now() - start) / 1e6, 202, 2);
    }
    EXPECT_EQ(kdsim::Inspect().Register(kCaptureRegister) & 0xF00, 0U) << error;
    EXPECT_EQ(kdsim::Inspect().BusMastering(), !faults.noSignal) << error;
    kdsim::SetFaults({});
    // The same open device must capture again once the fault is gone, without being reopened.
    EXPECT_EQ(device.Run("SINGLESNAP 1"), kOk);
  }
}

// The format and the size take six transfers.
TEST_F(DxSnap, DoesNotStartUntilTheDecoderHasFormatAndSize) {
  const Device device = Open(BoardType::Dx);
  for (uint32_t n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    // A good snap in another format and a small size comes first, so that the change to grey and
    // the default size has to be sent to the decoder again.
    CALL(device, SelColorMode, 8);
    device.HandBack([](AcquireDef& d) { SetWindow(d, 64, 8); });
    ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
    CALL(device, SelColorMode, 0);
    CALL(device, SetAcquireDef, nullptr);

    const uint32_t before = FieldsCaptured();
    // The n-th transfer fails on every attempt, so trying again cannot hide the fault.
    kdsim::SetFaults({.failTransfer = n, .failCount = kAttempts});
    EXPECT_EQ(device.Run("SINGLESNAP 1"), (Error{51, "Snap()sc - i2c write timeout"}));
    EXPECT_EQ(FieldsCaptured(), before);
    // The failures are used up by now, so nothing is reset. The grey picture shows that the driver
    // did not take the failed settings for written and sent them again.
    ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
    EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 1}, AsGrey));
  }
}

}  // namespace
}  // namespace kdtest
