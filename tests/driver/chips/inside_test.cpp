// What no host can reach, with the ZETA driver linked into the test.
#include <gmock/gmock.h>

#include "driver/chips/i2c.h"
#include "driver/chips/i2c_bus_ops.h"
#include "driver/chips/lca_loader.h"
#include "driver/chips/msvp.h"
#include "driver/chips/pll.h"
#include "driver/chips/spio.h"
#include "driver/chips/sport.h"
#include "driver/chips/tlc_dac.h"
#include "driver/digitizer/lca0.h"
#include "tests/driver/chips/frames.h"
#include "tests/support/host.h"
#include "tests/support/scratch.h"
#include "tests/support/system.h"

namespace kd {
namespace {

using kdtest::Error;
using kdtest::FailTransfer;
using kdtest::Frames;
using kdtest::FramesOf;
using ::testing::ElementsAre;

// The simulated machine has to be installed before the open, because the open looks for its board
// there. The section list ends with a null pointer, and neither an error variable nor an
// initialisation function is passed.
DeviceHandle* OpenZeta() {
  kdsim::Install({.boards = {{}}, .freeRunning = false});
  const char* section[] = {"[PCIZETA]", nullptr};
  return kdOpenDevice(nullptr, section, nullptr, nullptr);
}

// The handle is a member, so the device is already open when SetUp runs. SetUp then asserts that
// the open left no error text, and TearDown closes the handle through its address.
class ChipsInside : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TakeError().text, ""); }
  void TearDown() override { kdCloseDevice(&handle); }

  // Reads code and text before ClearError resets them, so each call reports just what happened
  // since the previous one.
  Error TakeError() {
    Error error{handle.errorCode, handle.errorText};
    ClearError(handle);
    return error;
  }

  DeviceHandle& handle = *OpenZeta();
};

// A bus address carries the chip in bits 16 to 23 and the register in the low byte: 0x8A0010 is
// register 0x10 of chip 0x8A. Each byte written becomes a frame of its own.
TEST_F(ChipsInside, TheBusOperationsWriteLowestByteFirstAndReadOneByte) {
  const I2cBusOps& bus = kI2cBusOps;
  EXPECT_EQ(FramesOf([&] {
              EXPECT_EQ(bus.write8(handle, 0x8A0010, 0x1234), 0);
              EXPECT_EQ(bus.write16(handle, 0x8A0010, 0x1234), 0);
            }),
            (Frames{{0x8A, 0x10, 0x34}, {0x8A, 0x10, 0x34}, {0x8A, 0x11, 0x12}}));
  // The register number wraps within its byte and does not carry into the chip address: 0xFE,
  // 0xFF, 0, 1, all still on 0x8A.
  EXPECT_EQ(FramesOf([&] { bus.write32(handle, 0x8A00FE, 0x04030201); }),
            (Frames{{0x8A, 0xFE, 1}, {0x8A, 0xFF, 2}, {0x8A, 0, 3}, {0x8A, 1, 4}}));

  uint8_t bytes[] = {7, 8, 9};
  kdsim::SetLcaStatus(0, 0, 0xAB);
  EXPECT_EQ(FramesOf([&] {
              // The end address is exclusive and is also the return value. The range 0x20 to 0x20
              // therefore sends nothing, and 0x20 to 0x22 sends the bytes 7 and 8.
              EXPECT_EQ(bus.writeRange(handle, 0x8A0020, 0x8A0020, 1, bytes), 0x8A0020U);
              EXPECT_EQ(bus.writeRange(handle, 0x8A0020, 0x8A0022, 1, bytes), 0x8A0022U);
              // Whatever the length of the range, one byte is transferred, from 0x14 with the read
              // bit set (0x15). The end address still comes back, and bytes[1] and bytes[2] keep 8
              // and 9.
              EXPECT_EQ(bus.readRange(handle, 0x140000, 0x140003, 1, bytes), 0x140003U);
              EXPECT_EQ(bus.noOp(handle), 0);
            }),
            (Frames{{0x8A, 0x20, 7}, {0x8A, 0x21, 8}, {0x15, 0xAB}}));
  EXPECT_THAT(bytes, ElementsAre(0xAB, 8, 9));
  for (const auto read : {bus.read8, bus.read16, bus.read32}) {
    EXPECT_EQ(read(handle, 0x140055) & 0xFF, 0xABU);
  }
  EXPECT_EQ(TakeError().code, 0);

  // Reading the retry count also resets it, as the 3 followed by 0 below shows. This call discards
  // whatever was counted earlier.
  GetI2cRetryCount();
  FailTransfer(2);
  EXPECT_EQ(FramesOf([&] { EXPECT_EQ(bus.write32(handle, 0x8A0010, 0), 1); }).size(), 1U + 3);
  EXPECT_TRUE(TakeError() == Error{51});
  EXPECT_EQ(GetI2cRetryCount(), 3);
  EXPECT_EQ(GetI2cRetryCount(), 0);
  bus.read8(handle, 0x440000);
  EXPECT_TRUE(TakeError() == Error{51});
}

TEST_F(ChipsInside, TheSlowSportPathIsTimedAndHasItsOwnContexts) {
  constexpr uint8_t kNobody = 0x44;
  // Before slow mode is chosen the error text ends its operation in "f" (bf). The same failures
  // below give "bs" and "ws", which is how the test tells the two paths apart.
  EXPECT_EQ(SportReadByte(handle, kNobody), 0);
  EXPECT_EQ(TakeError().text, "Sport read bf - no i2c read data acknowledge");

  SetSportSlowMode(true);
  // Words go out high byte first here, 0x12 and then 0x34, the reverse of write16 in the bus
  // operations.
  EXPECT_EQ(FramesOf([&] { SportWriteWord(handle, 0x8A, 0x1234); }), (Frames{{0x8A, 0x12, 0x34}}));
  EXPECT_FALSE(kdsim::Transfers().at(0).prst);
  EXPECT_EQ(FramesOf([&] { SportReadByte(handle, 0x8A); }), (Frames{{0x8B, 0x11}}));
  EXPECT_FALSE(kdsim::Transfers().at(0).prst);

  SportWriteByte(handle, kNobody, 0);
  EXPECT_EQ(TakeError().text, "Sport write bs - no i2c write acknowledge");
  SportWriteWord(handle, kNobody, 0);
  EXPECT_EQ(TakeError().text, "Sport write ws - no i2c write acknowledge");
  SportReadByte(handle, kNobody);
  EXPECT_EQ(TakeError().text, "Sport read bs - no i2c read data acknowledge");
  SportReadWord(handle, kNobody);
  EXPECT_EQ(TakeError().text, "Sport read ws 0 - no i2c read data acknowledge");
  // The mode is set without a handle, so it does not belong to this device and would stay slow for
  // tests that run later.
  SetSportFastMode();
}

TEST_F(ChipsInside, ChipsThatCannotBeReadAnswerFromMemory) {
  const Chip port = CreateSpioChip(0x30, SpioDirection::Write);
  const Chip dac = CreateTlcDacChip(0x20, TlcDacType::Tlc5620);
  const Chip msvp = CreateMsvpChip(0x8A);
  const Chip lca = CreateLcaChip(kLca0Wiring, nullptr, nullptr);
  std::array<uint16_t, 2> values = {1000, 5};
  const ChipField shadowed = RegisterBits(6, 0xFFFF, 1);

  // The small DAC has an 11-bit word and no fifth channel.
  EXPECT_EQ(FramesOf([&] {
              // Two values starting at register 3 reach for registers 3 and 4. Just the first is
              // sent, which makes 11 frames and not 22.
              dac->operations->write(handle, *dac, {WholeRegister(3), values});
            }).size(),
            11U);
  EXPECT_EQ(FramesOf([&] {
              // Registers 6 and 7 lie two bus addresses apart, at 0x1C and 0x1E. Each value
              // follows high byte first: 1000 is 0x03E8.
              lca->operations->write(handle, *lca, {shadowed, values});
            }),
            (Frames{{0x1C, 0x03, 0xE8}, {0x1E, 0, 5}}));
  msvp->operations->write(handle, *msvp, {WholeRegister(118), values});
  SpioSetValue(handle, *port, 0x123);

  EXPECT_EQ(FramesOf([&] {
              // The mask 0xF0 has no effect on this chip: the whole stored value 0x123 comes back.
              EXPECT_EQ(ReadChip(handle, *port, RegisterBits(0, 0xF0)), 0x123);
              EXPECT_EQ(ReadChip(handle, *dac, WholeRegister(3)), 1000);
              // The second value of the write above, 5, went to register 119. Bits 1 and 2 of 5
              // are binary 10, so the field reads 2.
              EXPECT_EQ(ReadChip(handle, *msvp, RegisterBits(119, 0x06)), 2);
              // Both registers were written through the one shadow slot, so it holds the last
              // value. Reading them back gives 5 twice, although register 6 was sent 1000.
              lca->operations->read(handle, *lca, {shadowed, values});
              EXPECT_THAT(values, ElementsAre(5, 5));
            }),
            Frames{});

  // A slot that does not exist means the register itself.
  kdsim::SetLcaStatus(0, 0x321, 0);
  EXPECT_EQ(ReadChip(handle, *lca, RegisterBits(1, 0xFFFF, 2)), 0x321);
}

TEST_F(ChipsInside, AnLcaKeepsItsStreamWhenAFileIsShort) {
  const kdtest::Scratch scratch;
  std::string file = kdtest::ReadBytes(kdtest::BinFolder() / "ZETA1.BIN");
  // Keeps the first 38 bytes and puts 299 bytes after them, one fewer than the 300 stream bytes
  // counted below.
  file.replace(38, std::string::npos, 299, 'x');
  kdtest::WriteBytes("SHORT.BIN", file);
  auto& lca = static_cast<LcaChipData&>(Lca0Of(handle));
  ReadLcaFile(handle, lca, "SHORT.BIN");
  EXPECT_TRUE(TakeError() == (Error{3, "SHORT.BIN"}));

  // The failed read must leave the earlier stream in place, so a load straight after it still
  // succeeds and sends all 300 bytes.
  const Frames frames = FramesOf([&] { EXPECT_EQ(lca_load(handle, lca), LcaStatus::Ok); });
  EXPECT_TRUE(kdsim::Inspect().lcaConfigured[0]);

  // PROGRAM is bit 1 and select bit 0. Then DONE, and for each byte READY, DONE and the byte.
  ASSERT_EQ(frames.size(), 6U + 1 + 3 * 300 + 1);
  std::vector<int> pins;
  for (int i = 0; i < 6; ++i) pins.push_back(frames[i].at(2) & 3);
  EXPECT_THAT(pins, ElementsAre(1, 1, 0, 2, 3, 3));
  // Frames 0 to 5 set the pins, 6 reads DONE, 7 and 8 are READY and DONE for the first byte, and 9
  // carries that byte.
  EXPECT_THAT(frames[9], ElementsAre(0x18, 0, 1));
}

// Every pair of dividers, Q outer and P inner, each taken only when it comes strictly nearer.
PllDividers TryEveryPair(double reference, double megahertz) {
  // Picks the power of two that lifts the frequency above 49.9, up to 7. For 14.75 the products
  // are 14.75, 29.5 and 59, so g is 2.
  uint32_t g = 0;
  while (g < 7 && megahertz * (1 << g) <= 49.9) ++g;
  const long double target = megahertz / (2.0L * reference);
  PllDividers best{.q = 0, .g = g, .p = 0, .range = 0, .reached = 0};
  // Larger than any difference the tested frequencies can give, so the first pair tried always
  // replaces the empty result.
  long double nearest = 1000;
  for (uint32_t q = 15; q <= 71; ++q) {
    for (uint32_t p = 4; p <= 130; ++p) {
      const long double ratio = static_cast<long double>(p) / (q << g);
      // A strict comparison keeps the earlier pair on a tie. This order of preference is what the
      // driver's search has to match.
      if (std::fabs(ratio - target) < nearest) {
        nearest = std::fabs(ratio - target);
        best = {q, g, p, 0, static_cast<double>(2.0L * ratio * reference)};
      }
    }
  }
  return best;
}

TEST(Pll, TheSearchFindsTheFirstOfTheNearestDividers) {
  struct Worked {
    double wanted;
    PllDividers found;
  };
  for (const Worked& worked :
       {Worked{14.75, {33, 2, 68, 3, 14.752064}}, Worked{38.0, {26, 1, 69, 8, 37.998247}},
        Worked{40.0, {34, 1, 95, 8, 40.006679}}}) {
    SCOPED_TRACE(worked.wanted);
    const PllDividers found = SearchPllDividers(kPllReference, worked.wanted);
    EXPECT_EQ(found.q, worked.found.q);
    EXPECT_EQ(found.g, worked.found.g);
    EXPECT_EQ(found.p, worked.found.p);
    EXPECT_EQ(found.range, worked.found.range);
    // The worked values are written to six decimals, so they can be off by half a unit in the last
    // place.
    EXPECT_NEAR(found.reached, worked.found.reached, 5e-7);
  }

  // Across the range and beyond both ends, on another reference too, and on frequencies that two
  // or more pairs reach exactly, where the first pair has to win.
  std::vector<std::pair<double, double>> cases;
  for (const double reference : {kPllReference, 10.0}) {
    // Steps of one percent give roughly 950 frequencies for each reference, spread evenly over the
    // small and the large ones.
    for (double megahertz = 0.01; megahertz < 130; megahertz *= 1.01) {
      cases.emplace_back(reference, megahertz);
    }
    for (const auto& [p, q] : {std::pair{4, 15}, {65, 20}, {130, 71}}) {
      // With reference 10, the pair 65/20 asks for 65 MHz and a ratio of 3.25. 52/16 gives the
      // same ratio and has the smaller q, so it is the expected answer.
      cases.emplace_back(reference, 2 * reference * p / q);
    }
  }
  for (const auto& [reference, megahertz] : cases) {
    const PllDividers expected = TryEveryPair(reference, megahertz);
    const PllDividers found = SearchPllDividers(reference, megahertz);
    // The reached frequency is compared exactly, without a tolerance. The range is left out
    // because TryEveryPair does not work it out and returns 0 for it.
    ASSERT_EQ(std::tie(found.q, found.g, found.p, found.reached),
              std::tie(expected.q, expected.g, expected.p, expected.reached))
        << reference << " MHz reference, " << megahertz << " MHz wanted";
  }
}

}  // namespace
}  // namespace kd
