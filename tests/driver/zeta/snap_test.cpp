// Single and continuous capture, and the acquire definition that says where it goes.
#include <cstring>

#include "tests/driver/zeta/zeta_test.h"

namespace kdtest {
namespace {

using namespace ::testing;
using ZetaSnap = ZetaTest;

// Control words of LCA 0: abort, and the restart of continuous capture.
constexpr const char* kAbort = "10:0821 10:0820 1A:0000 ";
// Each item is a port and the word written to it, both in hex. 0x0821 is the idle 0x0820 with bit
// 0 set; 0x0E21 adds 0x0200 and 0x0400, which request the even and the odd field.
constexpr const char* kResume = "10:0821 10:0E21 ";

// Both fields have to move together, as a definition with only one of them on the display is
// refused as overlapping.
void ToDisplay(AcquireDef& definition) {
  definition.target[KD_ODD] = definition.target[KD_EVEN] = KD_TARGET_DISPLAY;
}

// Edits the definition, hands it back and returns the resulting error. With two fields per frame
// the odd field starts in row 1, between the even field's rows; with one field it starts in row 0.
Error SetFields(const Device& device, uint16_t flags, uint16_t fieldsPerFrame) {
  return device.HandBack([&](AcquireDef& definition) {
    definition.flags = flags;
    definition.fieldsPerFrame = fieldsPerFrame;
    definition.y[KD_ODD] = fieldsPerFrame - 1;
  });
}

// Returns the fields that were captured while the action ran. The list must not be cleared
// meanwhile, since its old length is the index of the first new field. Both iterators come from
// the one local copy, so they belong to the same vector.
std::vector<kdsim::CapturedField> FieldsOf(const std::function<void()>& action) {
  const size_t before = kdsim::CapturedFields().size();
  action();
  const std::vector<kdsim::CapturedField> fields = kdsim::CapturedFields();
  return {fields.begin() + before, fields.end()};
}

// Measures in the model's clock, so a timeout can be checked without spending that time for real.
double MillisecondsOf(const std::function<void()>& action) {
  const kdsim::Nanoseconds start = kdsim::Now();
  action();
  return static_cast<double>(kdsim::Now() - start) / kdsim::kMillisecond;
}

TEST_F(ZetaSnap, CapturesEveryDepthInBothSizes) {
  const Device device = OpenZeta();
  for (const auto& [videoMode, width, height] : {std::tuple{1, 768, 576}, {2, 640, 480}}) {
    CALL(device, SelVideoMode, videoMode);
    // A new mode changes the timing window, and a snap is refused until the definition has been
    // handed back to match it.
    ASSERT_EQ(device.HandBack(), kOk);
    // Nothing but the colour mode changes between these snaps.
    for (const auto& [colourMode, bytes, encode] :
         {std::tuple{0, 1, &AsGrey}, {7, 2, &AsRgb555}, {8, 4, &AsRgb32}}) {
      SCOPED_TRACE(Message() << width << " pixels of " << bytes);
      CALL(device, SelColorMode, colourMode);
      EXPECT_EQ(CALL(device, SingleSnap, 1), 1);
      EXPECT_EQ(device.TakeError(), kOk);
      EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), bytes, 1, width, height}, encode));
    }
  }
}

TEST_F(ZetaSnap, TakesTheFieldsThatTheFlagsAskFor) {
  const Device device = OpenZeta();
  // Flags 1 with two fields requests 0x0A21 first and gets an even field, then 0x0C21 for the odd
  // one, hence {false, true}; flags 2 is the mirror image. Flags 3 takes whichever field comes
  // first, so the parity is left open with _. With one field per frame there is no second request.
  // Flag 0x1000 adds 0x40 to each control word.
  const struct {
    uint16_t flags;
    uint16_t fieldsPerFrame;
    std::string writes;
    std::vector<Matcher<bool>> odd;
  } cases[] = {
      {3, 2, "10:0821 10:0E21 10:0821 ", {_, _}},
      {1, 2, "10:0821 10:0A21 10:0821 10:0C21 10:0821 ", {false, true}},
      {2, 2, "10:0821 10:0C21 10:0821 10:0A21 10:0821 ", {true, false}},
      {1, 1, "10:0821 10:0A21 10:0821 ", {false}},
      {2, 1, "10:0821 10:0C21 10:0821 ", {true}},
      {3, 1, "10:0821 10:0E21 10:0821 10:0820 ", {_}},
      {0x1003, 1, "10:0861 10:0E61 10:0861 10:0860 ", {_}},
  };
  for (const auto& [flags, fieldsPerFrame, writes, odd] : cases) {
    SCOPED_TRACE(Message() << "flags " << flags << ", fields " << fieldsPerFrame);
    ASSERT_EQ(SetFields(device, flags, fieldsPerFrame), kOk);
    // Two more frames pass after the snap, so that a field captured beyond the requested ones
    // would show up in the count.
    const auto fields = FieldsOf([&] {
      EXPECT_EQ(Writes(device, "SINGLESNAP 1"), writes);
      kdsim::Step(2 * kFrameTime);
    });
    ASSERT_EQ(fields.size(), odd.size());
    for (size_t i = 0; i < odd.size(); ++i) EXPECT_THAT(fields[i].odd, odd[i]);
    // A single field fills 288 rows without gaps and is compared with the field that was actually
    // captured; two fields together have to give the whole interleaved picture.
    EXPECT_TRUE(fieldsPerFrame == 2
                    ? ShowsPicture({device.CaptureBuffer(), 1}, AsGrey)
                    : ShowsField({device.CaptureBuffer(), 1, 1, 768, 288}, fields[0], AsGrey));
  }
}

TEST_F(ZetaSnap, ReturnsEarlyOnRequestAndWaitsForTheTrigger) {
  const Device device = OpenZeta();
  // With argument 0 the snap returns before the capture is done, so this query has to answer 0
  // until the model's clock has moved on.
  const auto finished = [&] { return CALL(device, GetDeviceInfo, 12, 0, 0); };
  Do(device, "SINGLESNAP 0");
  EXPECT_EQ(finished(), 0);
  kdsim::Step(2 * kFrameTime);
  EXPECT_EQ(finished(), 1);
  EXPECT_EQ(Counters().fieldsCaptured, 2U);

  EXPECT_EQ(Writes(device, "SELEXTTRIG 1"), "10:0821 1C:0000 10:0021 10:0021 ");
  EXPECT_EQ(device.Definition().flags, 0x203);
  // The snap is requested but three frames bring no field, so the count stays at 2. After the
  // trigger it rises by exactly one frame, to 4.
  Do(device, "SINGLESNAP 0");
  kdsim::Step(3 * kFrameTime);
  EXPECT_EQ(Counters().fieldsCaptured, 2U);
  kdsim::Trigger(0);
  kdsim::Step(3 * kFrameTime);
  EXPECT_EQ(Counters().fieldsCaptured, 4U);

  ExpectRefused(device, {{"SELEXTTRIG 2", Illegal("ext. trigger #2")}, {"SELEXTTRIG 0x4000", kOk}});
  // Returns the previous selection, 1. Neither of the two commands above has replaced it, though
  // the second gives no error.
  EXPECT_EQ(Writes([&] { EXPECT_EQ(CALL(device, SelExtTrig, 0), 1); }), "10:0821 10:0820 ");
  EXPECT_EQ(device.Definition().flags, 3);
}

TEST_F(ZetaSnap, ArmsOnlyAfterAChangeOrAFailure) {
  const Device device = OpenZeta();
  // Arming is recognised by writes to the DMA registers. The line has to run between the two
  // readings of the counter.
  const auto arms = [&](const char* line) {
    const uint32_t before = Counters().dmaRegisterWrites;
    Do(device, line);
    return Counters().dmaRegisterWrites != before;
  };
  EXPECT_TRUE(arms("SINGLESNAP 1"));
  // Nothing has changed since the last snap, so the DMA set-up is reused.
  EXPECT_FALSE(arms("SINGLESNAP 1"));
  for (const char* change : {"SETPIXELFREQ 16384", "LOADTIMINGRAM", "SELCSCMODE 0"}) {
    Do(device, change);
    EXPECT_TRUE(arms("SINGLESNAP 1")) << change;
  }
  EXPECT_TRUE(arms("CONTINOUSSNAP"));
  // Continuous capture leaves a set-up that a single snap cannot reuse. The snap also ends the
  // continuous capture, as the query below shows.
  EXPECT_TRUE(arms("SINGLESNAP 1"));
  EXPECT_EQ(CALL(device, GetDeviceInfo, 14, 0, 0), 0);

  Do(device, "SELCOLORMODE 0x2007");
  // The second try has to fail like the first: a refused format must not leave the snap marked as
  // armed.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(device.Run("SINGLESNAP 1"), Illegal("Snap(1,0)sc - illegal video format"));
  }
  EXPECT_EQ(device.Run("CONTINOUSSNAP"), Illegal("Snap(-1,0)sc - illegal video format"));
}

// The fixture watches for DMA outside the memory.
TEST_F(ZetaSnap, AnUnpreparedSnapIsReportedAndHarmless) {
  const Device device = Open(BoardType::Zeta);
  // Repeated, because the first refusal must not count as preparation for the next snap.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(device.Run("SINGLESNAP 1"), Illegal("Snap * overlapping fields"));
  }

  const AcquireDef good = device.Definition();
  const auto snapWith = [&](std::array<uint16_t, 2> width, std::array<uint16_t, 2> lines) {
    // Each case starts from the good definition, so earlier wrong sizes do not add up.
    AcquireDef definition = good;
    std::ranges::copy(width, definition.width);
    std::ranges::copy(lines, definition.lines);
    CALL(device, SetAcquireDef, &definition);
    return device.Run("SINGLESNAP 1");
  };
  // The four cases fix which mismatch is reported when there are several: field 0 goes before
  // field 1, and within a field the height goes before the width. In the second case both sizes of
  // field 1 are wrong and the height is named; in the third the width of field 0 wins over the
  // height of field 1.
  EXPECT_EQ(snapWith({768, 700}, {288, 288}),
            Illegal("acquire width field1=700 != timing width=768"));
  EXPECT_EQ(snapWith({768, 700}, {288, 200}),
            Illegal("acquire height field1=200 != timing height=288"));
  EXPECT_EQ(snapWith({640, 768}, {288, 200}),
            Illegal("acquire width field0=640 != timing width=768"));
  EXPECT_EQ(snapWith({640, 640}, {100, 100}),
            Illegal("acquire height field0=100 != timing height=288"));
  // The board delivers more than this window, and the end address cuts it off.
  EXPECT_TRUE(kdsim::CapturedFields().back().cut);
}

TEST_F(ZetaSnap, ReportsMissingSyncsAfterTheTimeout) {
  const Device device = OpenZeta();
  kdsim::SetFaults({.noSync = true});
  const auto timeOf = [&](uint16_t argument, const char* text) {
    const double time = MillisecondsOf([&] { EXPECT_EQ(CALL(device, SingleSnap, argument), 100); });
    EXPECT_EQ(device.TakeError(), (Error{100, text}));
    return time;
  };
  // In the model's time. 66 seconds wrap around in 16 bits.
  for (const auto& [argument, timeout] :
       {std::pair{1, 550}, {10002, 2000}, {10066, 464}, {100, 100}, {1, 100}}) {
    // The order of the cases matters, because a timeout stays in force. 1 waits with the current
    // one, 550 ms at first. Above 10000 the rest counts as seconds: 10002 gives 2000 ms, and 10066
    // gives 66000 - 65536 = 464 ms. 100 is taken as milliseconds, and the last 1 still waits for
    // 100.
    EXPECT_NEAR(timeOf(argument, "no syncs detected"), timeout, 15) << argument;
  }
  Do(device, "SINGLESNAP 0");

  ASSERT_EQ(SetFields(device, 1, 1), kOk);
  // The 100 ms from the last case above are still in force, yet a snap for one particular field
  // takes twice that.
  EXPECT_NEAR(timeOf(1, "no syncs detected"), 200, 25);
  Do(device, "SINGLESNAP 0");

  // A first field that does not come makes the second request one for both.
  ASSERT_EQ(SetFields(device, 1, 2), kOk);
  EXPECT_EQ(Writes(device, "SINGLESNAP 0"), "10:0821 10:0A21 10:0821 10:0E21 10:0821 ");

  ASSERT_EQ(SetFields(device, 0x1003, 1), kOk);
  EXPECT_NEAR(timeOf(1, "no field started"), 200, 15);
  // The capture bit is still set after this timeout, whereas a successful snap with the same flags
  // ends by clearing it.
  EXPECT_EQ(Lca0Control() & 1, 1);

  kdsim::SetFaults({.captureNeverEnds = true});
  timeOf(1, "no syncs detected");
  // An abort has to wait for the capture to end as well, so it gives up with an error of its own
  // instead of hanging.
  EXPECT_EQ(device.Run("ABORTSNAP 0 0"), (Error{100, "Abort() timeout"}));
}

TEST_F(ZetaSnap, ContinuousCaptureSurvivesChangesUntilItIsStopped) {
  const Device device = OpenZeta();
  Do(device, "SELCOLORMODE 17");
  const auto fieldsInTwoFrames = [] {
    return FieldsOf([] { kdsim::Step(2 * kFrameTime); }).size();
  };
  const auto expectRunning = [&](int input) {
    // Two frames last for four fields; one of them may be missing from the count.
    EXPECT_GE(fieldsInTwoFrames(), 3U);
    EXPECT_EQ(CALL(device, GetDeviceInfo, 14, 0, 0), 1);
    EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 4, input}, AsRgb32));
  };
  EXPECT_EQ(Writes(device, "CONTINOUSSNAP"), kResume);
  expectRunning(1);

  for (const char* line : {"SELINPUT 2", "SETGAIN 0 3000", "SETOFFSET 2 100", "SETPIXELFREQ 14",
                           "SETANALOGVALUE 1 4", "SELSYNCINPUT 3"}) {
    SCOPED_TRACE(line);
    // These settings interrupt the capture: it is aborted, the change is made, and the restart
    // comes last. The first line selects input 2, so the picture is expected from there in all
    // later checks.
    EXPECT_THAT(Writes(device, line), AllOf(StartsWith(kAbort), EndsWith(kResume)));
    expectRunning(2);
  }
  for (const char* line : {"LOADTIMINGRAM", "SELCSCMODE 0"}) {
    SCOPED_TRACE(line);
    // Here the capture bit is dropped first, with the field requests still set, and only then the
    // requests themselves.
    EXPECT_THAT(Writes(device, line), AllOf(StartsWith("10:0E20 10:0820 "), EndsWith(kResume)));
    expectRunning(2);
  }
  for (const char* line : {"SETREFERENCE 0 4 9", "SETLOWPASSFREQ 5", "SETGAIN 1 5"}) {
    // Port 10 holds the control word of LCA 0, so without a write to it the capture goes on
    // undisturbed.
    EXPECT_THAT(Writes(device, line), Not(HasSubstr("10:"))) << line;
  }

  Do(device, "STOPCONTINOUSSNAP");
  // A stop may let the current field finish, so one more is allowed; after the abort further down
  // there must be none.
  EXPECT_LE(fieldsInTwoFrames(), 1U);
  EXPECT_EQ(CALL(device, GetDeviceInfo, 14, 0, 0), 0);

  Do(device, "CONTINOUSSNAP");
  expectRunning(2);
  EXPECT_EQ(Writes(device, "ABORTSNAP 1 2"), kAbort);
  EXPECT_EQ(fieldsInTwoFrames(), 0U);
  EXPECT_EQ(CALL(device, GetDeviceInfo, 14, 0, 0), 0);

  kdsim::SetFaults({.fifoOverrun = true});
  Do(device, "CONTINOUSSNAP");
  kdsim::Step(kFrameTime);
  // The overrun happens while the capture runs, but it is the stop that reports it.
  EXPECT_EQ(device.Run("STOPCONTINOUSSNAP"), (Error{34, "SingleSnap() - dma fifo overrun"}));

  // Closing has to stop a capture that still runs.
  kdsim::SetFaults({});
  Do(device, "CONTINOUSSNAP");
  expectRunning(2);
}

class ZetaDisplay : public ZetaTest, public WithParamInterface<int> {};

TEST_P(ZetaDisplay, ReceivesThePictureAtItsOrigin) {
  // 8, 16 and 32 bits per pixel become 1, 2 and 4 bytes, and the pitch follows for rows of 1024
  // pixels.
  const int bytes = GetParam() / 8;
  const int pitch = 1024 * bytes;
  const Encode encode = bytes == 1 ? AsGrey : bytes == 2 ? AsRgb555 : AsRgb32;
  const Device device = Open({.boards = {{}},
                              .display = {{.bitsPerPixel = static_cast<uint16_t>(GetParam())}},
                              .freeRunning = false});
  ASSERT_EQ(device.HandBack([](AcquireDef& definition) {
    ToDisplay(definition);
    // The column is set outright, but 50 is added to the row, because the two fields start in
    // different rows and must stay interleaved. At 4 bytes a pixel, the window begins at 50 * 4096
    // + 400 = 205200.
    for (const int field : {KD_ODD, KD_EVEN}) {
      definition.x[field] = 100;
      definition.y[field] += 50;
    }
  }),
            kOk);
  uint8_t* screen = kdsim::Memory(kdsim::DisplaySetup{}.physical, 768 * pitch);
  // The null check comes first, as the pointer is used below. The comparison makes sure that the
  // driver's view of the display is the memory examined here.
  ASSERT_TRUE(screen && screen == device->accessLinear[KD_ACCESS_DISPLAY]);
  uint8_t* window = screen + 50 * pitch + 100 * bytes;
  // 16-bit pixels come only through the colour-space conversion, and mode 7 has it.
  if (bytes == 2) Do(device, "SELCOLORMODE 0x8007");

  for (const char* snap : {"SINGLESNAP 1", "CONTINOUSSNAP"}) {
    Do(device, snap);
    kdsim::Step(2 * kFrameTime);
    Do(device, "STOPCONTINOUSSNAP");
    EXPECT_TRUE(ShowsPicture({window, bytes, 1, 768, 576, pitch}, encode)) << snap;
    // Clearing the window serves two ends: the next snap cannot pass on the old picture, and the
    // whole screen should now be zero.
    for (int y = 0; y < 576; ++y) std::memset(window + y * pitch, 0, 768 * bytes);
    // Comparing the memory with itself one byte further on succeeds only if all bytes are equal.
    // As the window has just been cleared, they must all be zero, so a stray pixel anywhere shows.
    EXPECT_EQ(std::memcmp(screen, screen + 1, 768 * pitch - 1), 0) << "pixels beside the window";
  }

  Do(device, "SELCOLORMODE 0xA007");
  EXPECT_EQ(device.Run("SINGLESNAP 1"), Illegal("Snap(1,0)so - illegal video format"));
}

INSTANTIATE_TEST_SUITE_P(, ZetaDisplay, Values(8, 16, 32), PrintToStringParamName());

TEST_F(ZetaSnap, TheAcquireDefinitionIsCheckedAndMirrored) {
  const Device device = OpenZeta();
  constexpr uint32_t kPciControl = 0x3C;
  for (const auto& [flags, toggle] : {std::pair{0x1000, 1}, {3, 0}, {0x2001, 1}, {0x203, 0}}) {
    AcquireDef definition = device.Definition();
    definition.flags = flags;
    CALL(device, SetAcquireDef, &definition);
    // The caller's copy gets both 0x1000 and 0x2000 if either was set, while the device keeps the
    // flags as given: 0x2001 comes back as 0x3001 but reads as 0x2001. The PCI control register
    // and LCA 0 each mirror the toggle in one bit, 0x04 and 0x40.
    EXPECT_EQ(definition.flags, flags | toggle * 0x3000);
    EXPECT_EQ(device.Definition().flags, flags);
    EXPECT_EQ(kdsim::Inspect().Register(kPciControl), 0x103U | toggle << 2);
    EXPECT_EQ(Lca0Control(), 0x820 | toggle << 6);
  }
  EXPECT_EQ(SetFields(device, 1, 3), Illegal("SetAcquireDef, fields/frame : 3!"));
  // The refused definition has not replaced the one in force.
  EXPECT_EQ(device.Definition().fieldsPerFrame, 2);
  CALL(device, GetAcquireDef, nullptr);
  EXPECT_EQ(device.HandBack([](AcquireDef& d) { d.target[KD_EVEN] = KD_TARGET_DISPLAY; }),
            Illegal("SetAcquireDef, overlapping fields"));

  // Each call returns the mode before it, and any 5 is stored as 1: the query gives 1, and the 0
  // set after it returns that 1.
  EXPECT_EQ(CALL(device, SetScalerMode, 0, 5, 0), 0);
  EXPECT_EQ(CALL(device, SetScalerMode, 0, KD_QUERY, 0), 1);
  EXPECT_EQ(CALL(device, SetScalerMode, 0, 0, 0), 1);
  EXPECT_EQ(CALL(device, SetScalerMode, 0, KD_QUERY, 0), 0);
  ExpectRefused(device, {{"SETSCALERMODE 1 5 0", Illegal("SetScalerMode(1!,.)\n")}});
}

TEST_F(ZetaSnap, SelectingABankInterleavesTheFieldsInItsRows) {
  const Device device = OpenZeta();
  // Returns the bank that was selected before, also when the new one is refused.
  const auto select = [&](uint16_t bank) { return CALL(device, SearchDisplayMode, bank, 0); };
  // With bit 0, a bank keeps its address as it is given.
  CALL(device, DefineBank, 30, 0x1001, 2048, 2, 2);
  CALL(device, DefineBank, 31, 0x2001, 1532, 2, 2);
  Do(device, "SELCOLORMODE 7");

  EXPECT_EQ(select(30), 0);
  Do(device, "SINGLESNAP 1");
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer() + 0x1000, 2, 1, 768, 576, 2048}, AsRgb555));

  EXPECT_EQ(select(31), 30);
  AcquireDef definition = device.Definition();
  // The odd field starts one row of 1532 bytes after the even one, and both advance by two rows,
  // 3064. Such a row holds 766 pixels of 2 bytes; the width is cut to 764, a multiple of 4.
  EXPECT_THAT(definition.target, ElementsAre(0x2000 + 1532, 0x2000, 0, 0));
  EXPECT_THAT(definition.lineStep, ElementsAre(3064, 3064, 0, 0));
  EXPECT_THAT(definition.width, ElementsAre(764, 764, 0, 0));

  ASSERT_EQ(SetFields(device, 1, 1), kOk);
  // Applies the current bank again after the change to one field per frame. The first field now
  // takes all rows from the bank's start, one row of 1532 at a time.
  EXPECT_EQ(select(KD_REAPPLY), 31);
  definition = device.Definition();
  EXPECT_THAT(definition.target, ElementsAre(0x2000, 0, 0, 0));
  EXPECT_THAT(definition.lineStep, ElementsAre(1532, 3064, 0, 0));

  // The highest bank is 49, and 32 has not been defined here. The selection stays at 31
  // throughout.
  for (const int bank : {0, 32, 50}) {
    EXPECT_EQ(select(bank), 31);
    EXPECT_EQ(device.TakeError(), Illegal("bank #" + std::to_string(bank)));
  }
  EXPECT_EQ(select(KD_QUERY), 31);
}

}  // namespace
}  // namespace kdtest
