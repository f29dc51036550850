// The bit-banged master, write by write and wait by wait, and the measurement that paces it.
#include "tests/driver/chips/frames.h"
#include "tests/support/driver_test.h"

namespace kdtest {
namespace {

using enum kdsim::BoardType;
using kdsim::kMillisecond;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

using I2c = DriverTest;

constexpr uint32_t kCapture = 0x40;
constexpr uint32_t kI2cControl = 0x60;

// Items of GetDeviceInfo.
enum : uint16_t { kWrite = 244, kGetDelay = 246, kSetDelay = 247, kMeasure = 248, kAdapt = 249 };

// A transfer as text. A word is one write: the data and the clock level, then "!" if the bypass bit
// is clear; "P0" and "P1" are PRST. A dot is a wait of two microseconds.
std::string LinesOf(const std::function<void()>& transfer) {
  // With accesses that cost no time, the clock moves in the driver's waits only, so the dots show
  // nothing else.
  kdsim::SetAccessCost(0);
  kdsim::StartTrace();
  kdsim::Nanoseconds time = kdsim::Now();
  transfer();
  std::string text;
  const auto waitUntil = [&](kdsim::Nanoseconds until) {
    // Moves the remembered time on and adds a dot for each two microseconds gone by; a smaller
    // remainder is dropped.
    text.append((until - std::exchange(time, until)) / (2 * kdsim::kMicrosecond), '.');
  };
  for (const auto& [at, offset, value] : kdsim::RegisterWrites()) {
    waitUntil(at);
    const auto level = [bits = value](uint32_t mask) { return bits & mask ? "1" : "0"; };
    // A write to any other register appears as a question mark, so it can't pass unnoticed in a
    // comparison.
    text += offset == kCapture ? " P" : offset == kI2cControl ? " " : " ?";
    text += offset == kCapture ? level(0x40)
                               : std::string(level(4)) + level(8) + (value & 2 ? "" : "!");
  }
  // Adds the wait that follows the last write.
  waitUntil(kdsim::Now());
  return text;
}

std::string Wait(int microseconds) { return std::string(microseconds / 2, '.'); }

std::string Times(int count, const std::string& text) {
  return count == 0 ? "" : text + Times(count - 1, text);
}

// The building blocks of a timing family.
struct Family {
  // Timed transfers wait 4 microseconds after each state, which makes two dots; fast ones write
  // the same kind of states without a pause.
  bool timed;

  std::string Set(std::initializer_list<const char*> states) const {
    std::string text;
    for (const char* state : states) text += std::string(" ") + state + Wait(timed ? 4 : 0);
    return text;
  }
  std::string Idle() const { return Set({"11"}) + Wait(timed ? 20 : 0); }
  std::string Start() const { return Set({"01", "00"}); }
  std::string Stop() const { return Set({"00", "01", "11"}); }
  // The only state with the bypass bit clear; it hands the lines back once all attempts are over.
  std::string End() const { return " 11!" + Wait(timed ? 20 : 0); }
  // The data line is left high throughout, so that the device can pull it down while the clock
  // pulses eight times.
  std::string Receive() const { return Times(8, Set({"11", "10"})); }
  // The clock is written low several times before the pulse, and the count differs between the
  // kinds of transfer.
  std::string Acknowledge(int lows) const { return Times(lows, Set({"10"})) + Set({"11", "10"}); }
  // The other form of acknowledge. If it came, the master holds the data line low itself as the
  // clock falls, and then lets go.
  std::string Held(bool came) const { return Set({"10", "10", "11", came ? "00" : "10", "10"}); }
  std::string Send(uint8_t byte) const {
    std::string text;
    // Highest bit first. Data is set while the clock is low and stays put through the pulse, since
    // a change at high clock would be a start or a stop.
    for (int mask = 0x80; mask; mask >>= 1) {
      text += byte & mask ? Set({"10", "11", "10"}) : Set({"00", "01", "00"});
    }
    return text;
  }

  // Contains its own idle state, so a repeated write idles again each time. The wait of 10
  // microseconds after the stop is there in fast transfers too.
  std::string WriteAttempt(std::initializer_list<uint8_t> bytes) const {
    std::string text = Idle() + Start();
    for (const uint8_t byte : bytes) text += Send(byte) + Acknowledge(3);
    return text + Stop() + Wait(10);
  }
  // Has no idle state, unlike a write: callers put one before the first attempt and repeat only
  // the rest. The byte read is followed by a high data line, which tells the device that no more
  // is wanted.
  std::string ReadAttempt(uint8_t address) const {
    const std::string acknowledge = Acknowledge(timed ? 2 : 3);
    return Start() + Send(address) + acknowledge + Receive() + acknowledge + Stop() + Wait(10);
  }
  std::string Address(uint8_t address, bool came) const {
    return Set({"11"}) + Start() + Send(address) + Held(came);
  }
  // Frees a data line that a device holds low: a hundred clock pulses with the line released, then
  // a stop.
  std::string Release() const {
    return Times(100, Set({"10", "11"})) + Set({"10"}) + Stop() + Wait(10);
  }
};

constexpr Family kTimed{true};
constexpr Family kFast{false};

TEST_F(I2c, TheFastTransfersWaitOnlyAfterTheirStop) {
  const Device device = Open(Zeta);
  kdsim::SetLcaStatus(0, 0, 0xA5);
  const auto write = [&](uint16_t to) {
    return LinesOf([&] { CALL(device, WriteRegisterWord, to, 0x155); });
  };
  uint16_t byte = 0;
  const auto read = [&](uint16_t from) {
    return LinesOf([&] { byte = CALL(device, ReadRegisterWord, from); });
  };

  // The access delay must leave no mark on these lines, so both values expect the same text.
  for (const uint16_t delay : {0, 3}) {
    SCOPED_TRACE(delay);
    CALL(device, GetDeviceInfo, kSetDelay, delay, 0);
    const std::string attempt = kFast.WriteAttempt({0x8A, 0x7A, 0x55});
    EXPECT_EQ(write(0x8A7A), attempt + kFast.End());
    // A low byte of 0xFF picks the fast read, with the read bit added to the address: 0x14 becomes
    // 0x15. The timed test uses a low byte of 0.
    EXPECT_EQ(read(0x14FF), kFast.Idle() + kFast.ReadAttempt(0x15) + kFast.End());
    EXPECT_EQ(byte, 0xA5);
    kdsim::SetFaults({.failTransfer = 1, .failCount = 2});
    // Two failures are made good by the third attempt, so three attempts are seen but no error is
    // left.
    EXPECT_EQ(write(0x8A7A), Times(3, attempt) + kFast.End());
    EXPECT_EQ(device.TakeError(), kOk);

    EXPECT_EQ(write(0x4412), Times(3, kFast.WriteAttempt({0x44, 0x12, 0x55})) + kFast.End());
    EXPECT_EQ(device.TakeError(), (Error{51, "WriteRegisterWord - no i2c write acknowledge"}));

    // Not even the EEPROM may leave out the acknowledge of its own byte here.
    EXPECT_EQ(read(0xA0FF), kFast.Idle() + Times(3, kFast.ReadAttempt(0xA1)) + kFast.End());
    EXPECT_EQ(device.TakeError(), (Error{51, "ReadRegisterWord - no i2c read data acknowledge"}));

    kdsim::SetFaults({.dataLineStuckLow = true});
    // Each attempt gets its own release, and the error names the read acknowledge although this is
    // a write.
    EXPECT_EQ(write(0x8A7A), Times(3, attempt + kFast.Release()) + kFast.End());
    EXPECT_EQ(device.TakeError(), (Error{51, "WriteRegisterWord - no i2c read data acknowledge"}));
    kdsim::SetFaults({});
  }
}

TEST_F(I2c, TheTimedTransfersWaitAfterEachWriteAndLowerPrstForTheVideoProcessor) {
  const Device device = Open(Zeta);
  int32_t result = 0;
  const auto info = [&](uint16_t item, uint16_t sub) {
    return LinesOf([&] { result = CALL(device, GetDeviceInfo, item, sub, 0x55); });
  };
  const auto read = [&](uint16_t from) {
    return LinesOf([&] { result = CALL(device, ReadRegisterWord, from); });
  };
  // PRST goes low before the first state and returns only after the lines have been handed back.
  const auto bracketed = [](const std::string& lines) {
    return " P0" + lines + kTimed.End() + " P1";
  };

  EXPECT_EQ(info(kWrite, 0x8A7A), bracketed(kTimed.WriteAttempt({0x8A, 0x7A, 0x55})));
  EXPECT_EQ(read(0x8B00), bracketed(kTimed.Idle() + kTimed.ReadAttempt(0x8B)));
  EXPECT_EQ(result, kdsim::kVideoProcessorIdentity & 0xFF);
  // Reads two bytes under one address, each closed by a held acknowledge, and adds no pause after
  // its stop.
  const auto block = [](bool came) {
    return kTimed.Address(0x8B, came) + Times(2, kTimed.Receive() + kTimed.Held(came)) +
           kTimed.Stop();
  };
  kdsim::SetFaults({.failTransfer = 1});
  // The first attempt runs to its end without acknowledges, and the second delivers the whole
  // 16-bit identity.
  EXPECT_EQ(info(2, 2), bracketed(block(false) + block(true)));
  EXPECT_EQ(result, kdsim::kVideoProcessorIdentity);

  // Here the EEPROM passes at the first attempt, while the fast read of the same device fails
  // after three.
  EXPECT_EQ(read(0xA000), kTimed.Idle() + kTimed.ReadAttempt(0xA1) + kTimed.End());
  EXPECT_EQ(device.TakeError(), kOk);
  EXPECT_EQ(read(0x4400), kTimed.Idle() + Times(3, kTimed.ReadAttempt(0x45)) + kTimed.End());
  // With no device driving the line, eight high bits are read.
  EXPECT_EQ(result, 0xFF);
  EXPECT_EQ(device.TakeError(), (Error{51, "ReadRegisterWord - no i2c read data acknowledge"}));

  kdsim::SetFaults({.dataLineStuckLow = true});
  EXPECT_EQ(info(kWrite, 0x4412),
            Times(3, kTimed.WriteAttempt({0x44, 0x12, 0x55}) + kTimed.Release()) + kTimed.End());
  // This item returns its failure as a number: 48 for a stuck line, and 46 in the next test for a
  // missing acknowledge.
  EXPECT_EQ(result, 48);

  // The EEPROM is left alone for two ticks before and after a read.
  kdsim::SetFaults({});
  const std::string eeprom = LinesOf([&] { CALL(device, ReadEEPROM, 0, 1, &result); });
  // Two ticks are at least 1000 microseconds, or 500 dots.
  EXPECT_THAT(eeprom, ::testing::StartsWith(Wait(1000)));
  EXPECT_THAT(eeprom, EndsWith(Wait(1000)));
}

TEST_F(I2c, TheLxNeverTouchesPrst) {
  const Device device = Open(Lx);
  EXPECT_EQ(LinesOf([&] { EXPECT_EQ(CALL(device, GetDeviceInfo, kWrite, 0x8A7A, 0x55), 46); }),
            Times(3, kTimed.WriteAttempt({0x8A, 0x7A, 0x55})) + kTimed.End());
  EXPECT_EQ(LinesOf([&] { CALL(device, ReadRegisterWord, 0x8A00); }),
            kTimed.Idle() + Times(3, kTimed.ReadAttempt(0x8B)) + kTimed.End());
}

TEST_F(I2c, ARegisterReadRepeatsItsStart) {
  const Device device = Open(Dx);
  const auto attempt = [](bool came) {
    // Writes the register number, then starts again with the read address without a stop in
    // between. Even when the first bytes go unacknowledged, the attempt carries on through the
    // read before it is repeated.
    return kTimed.Address(0xA0, came) + kTimed.Send(0x04) + kTimed.Held(came) +
           kTimed.Address(0xA1, true) + kTimed.Receive() + kTimed.Held(true) + kTimed.Stop();
  };
  char byte = 0;
  kdsim::SetFaults({.failTransfer = 1});
  EXPECT_EQ(LinesOf([&] { CALL(device, ReadEEPROM, 0xC304, 1, &byte); }),
            attempt(false) + attempt(true) + kTimed.End());
  EXPECT_EQ(byte, 'K');
  EXPECT_EQ(device.TakeError(), kOk);
}

using AccessRate = DriverTest;

TEST_F(AccessRate, TheDelayRisesUntilTheRateIsBelowTheLimit) {
  const Device device = Open(Lx, {kLogToFile});
  const auto info = [&](uint16_t item, uint16_t sub) {
    return CALL(device, GetDeviceInfo, item, sub, 0);
  };

  // A write and its read now take 10 microseconds.
  kdsim::SetAccessCost(5000);
  const uint32_t saved = kdsim::Inspect().Register(kI2cControl);
  kdsim::StartTrace();
  // The rate counts pairs of a write and a read per millisecond: 10 microseconds a pair gives 100.
  EXPECT_EQ(info(kMeasure, 0), 100);
  kdsim::StopTrace();
  const auto writes = kdsim::RegisterWrites();
  // 10000 pairs and one last write that restores the register. The pairs switch the data bit
  // alone, with the bypass bit set and the clock bit as it was.
  ASSERT_EQ(writes.size(), 10001U);
  EXPECT_EQ(writes[0].value, (saved & ~6) | 2);
  EXPECT_EQ(writes[1].value, saved | 6);
  EXPECT_EQ(writes.back().value, saved);

  // Limits on either side of the rate of 100 end at once with no delay. A limit equal to it is
  // never undercut, because the delay does not slow the simulated bus, so the search climbs to 871
  // and gives up.
  EXPECT_EQ(info(kAdapt, 101), 0);
  EXPECT_EQ(info(kAdapt, 99), 0);
  EXPECT_THAT(Log(), Not(HasSubstr("too many")));
  EXPECT_EQ(info(kAdapt, 100), 871);
  EXPECT_THAT(Log(),
              EndsWith("= AdaptRegisterAccessRate: too many tries\nregister access delay = 871\n"));

  // The bus slows down during the eighth measurement.
  kdsim::OnField([from = kdsim::Now() + 720 * kMillisecond](const kdsim::FieldEvent&) {
    if (kdsim::Now() > from) kdsim::SetAccessCost(10000);
  });
  EXPECT_EQ(info(kAdapt, 100), 14);
  // The search has only reported its result; the delay in force is still 0.
  EXPECT_EQ(info(kGetDelay, 0), 0);
}

TEST_F(AccessRate, InitBoardMeasuresOnlyWhileThereIsNoDelay) {
  // The opens end soon after the measurement. The first one finds a rate of 2000, then less.
  const Driver& driver = Start(
      {.boards = {{.eeprom = kdsim::EepromKind::Absent}}, .freeRunning = false, .accessCost = 250});
  kdsim::OnField([](const kdsim::FieldEvent&) {
    if (kdsim::Now() > 410 * kMillisecond) kdsim::SetAccessCost(5000);
  });
  const auto logOf = [&](const std::string& file, const std::string& line) {
    // The opened device is a temporary, gone at the end of this statement and so before the log is
    // read.
    driver.Open({"SETLOGDEVICE " + file, line});
    return ReadText(file);
  };
  EXPECT_THAT(logOf("A.LOG", "INITBOARD"), HasSubstr("register access delay = 1\n"));
  // The delay of 1 from the first open is kept, so no measurement is logged between these two
  // lines.
  EXPECT_THAT(logOf("B.LOG", "INITBOARD"), HasSubstr("Base Board Setup ******\n\nTessara"));
  // A delay of -1 asks for a new measurement, and the bus is slow enough by now to need no delay.
  EXPECT_THAT(logOf("C.LOG", "SetFastI2CDelay -1L"), HasSubstr("register access delay = 0\n"));
}

// Without a tick that moves there is no rate: INITBOARD gives up instead of waiting for one.
TEST_F(AccessRate, ATickThatStandsStillEndsTheMeasurementWithAnError) {
  for (const BoardType board : {Zeta, Lx}) {
    SCOPED_TRACE(testing::PrintToString(board));
    const Driver& driver = Start(board);
    kdsim::SetFaults({.frozenTick = true});
    Device device = driver.Open({kLogToFile});
    EXPECT_EQ(device.OpenResult(), 34);
    EXPECT_EQ(device.TakeError(),
              (Error{KD_ERROR_FLAG_ABORTED | 34, "AdaptRegisterAccessRate - no timer ticks"}));
    EXPECT_THAT(Log(), HasSubstr("- error : no timer ticks happened !\n\nTessara initialization "
                                 "aborted with Error #34 / "));
    // The first device has to be closed before the same board is opened again.
    device.Close();

    // With a delay given there is nothing to measure, and the pauses around the board record's
    // read end by themselves.
    const Device given = driver.Open({"SetFastI2CDelay 5L"});
    EXPECT_EQ(given.OpenResult(), 0);
  }

  // Also when the tick stops after INITBOARD.
  const Device device = Open(Zeta);
  kdsim::SetFaults({.frozenTick = true});
  // After a successful open the same failure is an ordinary error, without the abort flag.
  EXPECT_EQ(CALL(device, GetDeviceInfo, kMeasure, 0, 0), 0);
  EXPECT_EQ(device.TakeError(), (Error{34, "MeasureRegisterAccessRate - no timer ticks"}));
  // The answer is -1 because 0 would be a valid delay.
  EXPECT_EQ(CALL(device, GetDeviceInfo, kAdapt, 0, 0), -1);
  EXPECT_EQ(device.TakeError(), (Error{34, "AdaptRegisterAccessRate - no timer ticks"}));
}

}  // namespace
}  // namespace kdtest
