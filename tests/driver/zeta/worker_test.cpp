// The worker thread. The model's clock stands still, so a frame arrives only when a test lets it.
#include "tests/driver/zeta/marker.h"
#include "tests/driver/zeta/zeta_test.h"

namespace kdtest {
namespace {

using ZetaWorker = ZetaTest;

// Returns when the worker is in its marker wait.
void Request(const Device& device, void* event) {
  // A null event is a request too: the call then answers 0, but the markers must still appear.
  EXPECT_EQ(CALL(device, RequestSnapEvent, event) != 0, event != nullptr);
  // The clock may move only once both rows are marked, or a frame could pass before the worker
  // waits for it.
  ASSERT_TRUE(Eventually([&] { return IsMarked(device, 571) && IsMarked(device, 572); }));
}

TEST_F(ZetaWorker, SignalsWhenBothFieldsAreThere) {
  const Device device = OpenZeta();
  Waitable event(Waitable::kEvent);
  // The values are the fields captured before each round: a frame adds two, so the second round
  // starts at 2.
  for (const uint32_t fields : {0, 2}) {
    Request(device, event.Handle());
    while (Counters().fieldsCaptured == fields) kdsim::Step(kdsim::kMillisecond);
    // Only one field is there yet. In the second round this also relies on the Wait below having
    // used up the first signal.
    EXPECT_FALSE(event.Wait(std::chrono::milliseconds(100)));
    kdsim::Step(kFrameTime);
    ASSERT_TRUE(event.Wait());
    EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 1}, AsGrey));
  }

  Request(device, nullptr);
  kdsim::Step(2 * kFrameTime);
  // Three requests of two fields each make 6, although two frame times have just passed for the
  // last one.
  EXPECT_EQ(Counters().fieldsCaptured, 6U);
  EXPECT_FALSE(event.Poll());
  EXPECT_EQ(device.TakeError(), kOk);
}

TEST_F(ZetaWorker, MarksOnlyRowsThatExist) {
  const Device device = OpenZeta();
  Waitable event(Waitable::kEvent);
  const auto requestLines = [&](uint16_t lines) {
    EXPECT_EQ(device.HandBack([&](AcquireDef& definition) { definition.lines[KD_ODD] = lines; }),
              kOk);
    CALL(device, RequestSnapEvent, event.Handle());
  };
  Do(device, "SINGLESNAP 1");
  requestLines(4000);
  // No Step comes between the request and this wait, so the signal must come without a new frame.
  ASSERT_TRUE(event.Wait());
  EXPECT_EQ(device.TakeError().code, 20);
  kdsim::Step(2 * kFrameTime);

  // The marked rows follow the definition: 2 lines put them at 0 and 1 instead of 571 and 572.
  requestLines(2);
  EXPECT_TRUE(Eventually([&] { return IsMarked(device, 0) && IsMarked(device, 1); }));
}

TEST_F(ZetaWorker, OutlivesTheHandleThatOpenedTheBoard) {
  Device first = OpenZeta();
  const Device duplicate = first.Duplicate();
  Waitable event(Waitable::kEvent);
  const auto deliver = [&] {
    ASSERT_TRUE(Eventually([&] { return IsMarked(duplicate, 572); }));
    kdsim::Step(2 * kFrameTime);
    ASSERT_TRUE(event.Wait());
    EXPECT_TRUE(ShowsPicture({duplicate.CaptureBuffer(), 1}, AsGrey));
  };
  CALL(first, RequestSnapEvent, event.Handle());
  first.Close();
  deliver();
  // The first delivery was requested before the close; this one shows that the duplicate can start
  // another.
  CALL(duplicate, RequestSnapEvent, event.Handle());
  deliver();
  EXPECT_EQ(duplicate.TakeError(), kOk);
}

// A worker that sat out its wait would signal the event.
TEST_F(ZetaWorker, ClosingEndsTheMarkerWait) {
  Device device = OpenZeta();
  Waitable event(Waitable::kEvent);
  Request(device, event.Handle());
  device.Close();
  kdsim::Step(2 * kFrameTime);
  EXPECT_FALSE(event.Wait(std::chrono::milliseconds(100)));
}

TEST_F(ZetaWorker, UnloadingEndsTheMarkerWaitAndClosesTheDevice) {
  Device device = OpenZeta();
  Waitable event(Waitable::kEvent);
  Request(device, event.Handle());
  // No Close is called here, so the unload has to end the wait.
  device.Abandon();
  TheDriver().Unload();
  EXPECT_FALSE(event.Wait(std::chrono::milliseconds(100)));
}

}  // namespace
}  // namespace kdtest
