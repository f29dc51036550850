// What no host can reach: fields that do not exist, origins below 0 and a tick that stands still.
#include <gmock/gmock.h>

#include "driver/framework/base/timing.h"
#include "driver/framework/bridge/dma_program.h"
#include "standins/osport32/machine.h"

namespace kd {
namespace {

using ::testing::Each;

// A window that is mere memory; nothing binds the layer's register functions here.
class BridgeInside : public ::testing::Test {
 protected:
  // Takes a byte offset as the registers are named, and turns it into an index: 0x40 is word 16.
  // The 148 words make 592 bytes, so 588 is the last valid offset.
  uint32_t& At(uint32_t offset) { return window[offset / 4]; }

  std::array<uint32_t, 148> window{};
  RegisterObject registers{reinterpret_cast<uint8_t*>(window.data())};
};

TEST_F(BridgeInside, AFieldWriteKeepsItsNeighboursButNoStatusBits) {
  At(0x40) = 0x8FB3;
  EXPECT_EQ(WriteField(registers, Field{75}, 3), Status::Ok);
  // Bits 2 to 5 went from 1100 to 0011, the value 3. Bits 0, 1, 7 and 15 stay, while the set bits
  // 8 to 11 are not written back.
  EXPECT_EQ(At(0x40), 0x808FU);
  EXPECT_EQ(ReadField(registers, Field{75}), 3U);

  At(0x48) = 0x107;
  WriteField(registers, Field{96}, 0xFF);
  // The oversized 0xFF must not spill past bit 9, and the set bits 0 to 2 are dropped.
  EXPECT_EQ(At(0x48), 0x300U);

  EXPECT_EQ(WriteFieldRun(registers, Field{6}, 0x12345679, 5), Status::Ok);
  // One value for a run of five fields arrives whole in both 0x00 and 0x04, while 0x0C keeps its
  // 0.
  EXPECT_EQ(At(0x00), 0x12345679U);
  EXPECT_EQ(At(0x0C), 0U);
  EXPECT_EQ(At(0x04), 0x12345679U);
}

TEST_F(BridgeInside, NothingOutsideTheWindowIsWritten) {
  for (const Field field : {Field{-1}, Field{106}}) {
    EXPECT_EQ(WriteField(registers, field, 1), Status{19});
    EXPECT_EQ(ReadField(registers, field), 0U);
  }
  EXPECT_EQ(WriteField(registers, Field{2}, 1), Status{18});
  EXPECT_EQ(WriteFieldRun(registers, Field{5}, 1, 3), Status{18});
  // 2 and 590 are not multiples of four, and 592 is the first byte past the window.
  for (const uint16_t offset : {2, 590, 592}) {
    EXPECT_NE(WriteRegister(registers, offset, 1), Status::Ok);
  }
  // The window starts out zeroed and each attempt above wrote a 1, so a stray write would show
  // here.
  EXPECT_THAT(window, Each(0U));
  EXPECT_EQ(WriteRegister(registers, 588, 1), Status::Ok);
  EXPECT_EQ(window.back(), 1U);
}

TEST_F(BridgeInside, AnOriginBelowZeroIsClippedOnTheDisplayAndRefusedElsewhere) {
  const MemoryDescriptor target{0x1000000, 0, nullptr, 640 * 480};
  PlaneDescriptorSet planes{};
  DmaProgram program{.target = &target,
                     .targetWidth = 640,
                     .targetHeight = 480,
                     .registers = &registers,
                     .x = {-8, -8},
                     .y = {-2, -2},
                     .planes = &planes};
  // Capture refuses the negative origin before it has touched a register.
  EXPECT_EQ(ProgramCaptureFields(program), Status{31});
  EXPECT_THAT(window, Each(0U));

  EXPECT_EQ(ProgramDisplayFields(program), Status::Ok);
  EXPECT_EQ(At(0x00), 0x1000000U);
  // Clipping 8 columns and 2 lines off the 160 by 120 window leaves 152 by 118. The register holds
  // what is left of two target lines after one window line: 1280 - 152 = 1128.
  EXPECT_EQ(At(0x18), 2 * 640U - 152);
  EXPECT_EQ(program.bytesUsed, 118 * 2 * 640);

  // Clipping excuses the origin only; a line step of zero is refused on the display too.
  program.lineStep = {0, 0};
  EXPECT_EQ(ProgramDisplayFields(program), Status{31});
}

TEST_F(BridgeInside, AnOddFieldAloneLeavesTheEvenRegistersAlone) {
  constexpr uint32_t kStart = 0x1000000;
  constexpr uint32_t kField = 120 * 2 * 160;  // the default window, every other line
  const MemoryDescriptor target{kStart, 0, nullptr, kField};
  PlaneDescriptorSet planes{};
  DmaProgram program{.target = &target,
                     .registers = &registers,
                     .fieldOffset = {0x7FFFFF00, 0},  // far outside, but not wanted
                     .fieldMask = kOddField,
                     .planes = &planes};
  EXPECT_EQ(ProgramCaptureFields(program), Status::Ok);
  // The odd field starts one line of 160 bytes down. It skips another 160 after each line, and its
  // last word ends exactly with the target, at 0x1000000 + 38400 - 4.
  EXPECT_EQ(At(0x0C), kStart + 160);
  EXPECT_EQ(At(0x24), 160U);
  EXPECT_EQ(At(0x90), kStart + kField - 4);
  EXPECT_EQ(At(0x00) | At(0x18) | At(0x8C), 0U);

  EXPECT_EQ(SetDmaModeByFormat(registers, ColorFormat::Grey, kOddField), Status::Ok);
  EXPECT_EQ(At(0x30), 0U);
  EXPECT_EQ(At(0x34), 0xEEEEEE01U);
  // An unknown format is refused before the even register is written, although both fields are
  // asked for.
  EXPECT_EQ(SetDmaModeByFormat(registers, ColorFormat{7}, kBothFields), Status{10});
  EXPECT_EQ(At(0x30), 0U);
}

TEST(TimerTick, WaitsForItEndAlsoWhenItStandsStill) {
  // The next tick after UINT32_MAX wraps to 0, and the wait must still see that as a change.
  kdsim::Install({.freeRunning = false, .firstTick = UINT32_MAX});
  EXPECT_EQ(WaitTimerTick(), 0U);
  kdsim::SetFaults({.frozenTick = true});
  // The tick stands at 0 by now, so UINT32_MAX is the sign of giving up and not a tick.
  EXPECT_EQ(WaitTimerTick(), UINT32_MAX);
  // Nothing to compare: the test passes if this returns at all.
  WaitTicks(2);
}

}  // namespace
}  // namespace kd
