// Connecting the board's interrupt, choosing its events and waiting for one.
#include <future>

#include "tests/driver/bridge/bridge_test.h"

namespace kdtest {
namespace {

using Interrupts = DriverTest;

// What a wait answers while interrupts are off. It differs from 0, the answer of a wait that ran
// out of time.
constexpr uint32_t kNotEnabled = 0x80000000;

TEST_F(Interrupts, TheMaskReachesTheBridgeOnlyWhileTheyAreOn) {
  const Device device = Open(BoardType::Dx);
  kdsim::StartTrace();
  EXPECT_EQ(CALL(device, SetIntrMask, 0x0F), 0);
  // A setter returns the value before it, and 0x0F has been cut to the three bits of 7.
  EXPECT_EQ(CALL(device, SetIntrMask, KD_QUERY), 7);
  EXPECT_EQ(CALL(device, SelIntr, KD_QUERY), 0);
  EXPECT_EQ(CALL(device, SelIntr, 0), 0);
  EXPECT_EQ(CALL(device, WaitForIntr, 0, 0), kNotEnabled);
  EXPECT_EQ(TracedWrites(), Writes{});

  EXPECT_EQ(CALL(device, SelIntr, 2), 0);
  EXPECT_EQ(CALL(device, SetIntrMask, 5), 7);
  // Any nonzero selection counts as on, so the 2 from above reads back as 1. Selecting again must
  // not connect a second interrupt, as the next line checks.
  EXPECT_EQ(CALL(device, SelIntr, 1), 1);
  EXPECT_EQ(kdsim::Outstanding().interrupts, 1);
  EXPECT_EQ(CALL(device, WaitForIntr, 0, 0), uint32_t{KD_INTR_FIELD_BEGIN});
  EXPECT_EQ(CALL(device, SelIntr, 0), 1);
  EXPECT_EQ(kdsim::Outstanding().interrupts, 0);
  Writes wanted;
  // The writes come in pairs, the mask in the low bits and then the same mask eight bits higher: 7
  // for turning on, 5 after the change of mask, 5 once more, and 0 twice for turning off.
  for (const uint32_t value : {7, 0x700, 5, 0x500, 5, 0x500, 0, 0}) {
    wanted.emplace_back(kInterrupt, value);
  }
  EXPECT_EQ(TracedWrites(), wanted);
  EXPECT_EQ(device.TakeError(), kOk);
}

TEST_F(Interrupts, AWaitTakesItsTwoWordsToTheLayerAndEndsWithTheBoard) {
  Device device = Open(BoardType::Dx, {"INITBOARD", "SETINTRMASK 3", "SELINTR 1", "CONTINOUSSNAP"});
  EXPECT_EQ(CALL(device, WaitForIntr, KD_INTR_ODD_END, 100), uint32_t{KD_INTR_ODD_END});

  kdsim::SetFaults({.noSync = true});
  const kdsim::Nanoseconds start = kdsim::Now();
  EXPECT_EQ(CALL(device, WaitForIntr, 0, 100), 0U);
  // The second word is a limit in milliseconds, kept exactly in simulated time.
  EXPECT_EQ(kdsim::Now() - start, 100 * kdsim::kMillisecond);

  // A limit of 0 means no limit: with the sync gone, closing the device is what ends this wait.
  auto waiter = std::async(std::launch::async, KD_CALL(device.Handle(), WaitForIntr),
                           device.Handle(), uint16_t{0}, uint16_t{0});
  // Closing before the other thread really waits would test a different path.
  EXPECT_TRUE(Eventually([] { return kdsim::InterruptWaiters() == 1; }));
  device.Close();
  EXPECT_EQ(waiter.get(), 0U);
  // Closing also clears the upper copy of the mask, so the bridge raises nothing more.
  EXPECT_EQ(kdsim::Inspect().Register(kInterrupt) & 0x700, 0U);
}

TEST_F(Interrupts, RefuseWhatCannotBeDone) {
  const Device device = Open(MachineWith({{.type = BoardType::Dx, .irq = 10}}));
  EXPECT_EQ(CALL(device, SelIRQNr, KD_QUERY), 10);
  // The answer alone tells 2 from 3; neither call leaves an error.
  EXPECT_EQ(CALL(device, SetIntrCallback, 2, 0x1234), 1);
  EXPECT_EQ(CALL(device, SetIntrCallback, 3, 0x1234), 0);
  EXPECT_EQ(device.TakeError(), kOk);
  // A refused number leaves the old one in force and returns it.
  EXPECT_EQ(CALL(device, SelIRQNr, 5), 10);
  EXPECT_EQ(device.TakeError(), (Error{20, "SelIRQNr(5) - setting not possible"}));

  kdsim::SetFaults({.noInterrupt = true});
  EXPECT_EQ(device.Run("SELINTR 1"), (Error{300, "init interrupt not possible, isrid == 0"}));
  // A failed connection must not leave the interrupts marked as on.
  EXPECT_EQ(CALL(device, SelIntr, KD_QUERY), 0);
}

TEST_F(Interrupts, CommandsBeforeInitBoardChangeNothing) {
  // There is no INITBOARD line here, and the two settings are dropped rather than kept for later.
  const Device device = Open(BoardType::Dx, {"SETINTRMASK 7", "SELINTR 1"});
  EXPECT_EQ(CALL(device, SetIntrMask, KD_QUERY), 0);
  EXPECT_EQ(CALL(device, SelIntr, KD_QUERY), 0);
}

}  // namespace
}  // namespace kdtest
