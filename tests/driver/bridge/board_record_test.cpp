// The EEPROM, the record in it, and kdGetBoardInfo with its cache.
#include <algorithm>
#include <cstring>
#include <future>
#include <numeric>

#ifdef _WIN32
#include <process.h>
#endif

#include "tests/driver/bridge/bridge_test.h"

namespace kdtest {
namespace {

using enum kdsim::BoardType;
using kdsim::kMicrosecond;
using kdsim::kMillisecond;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

using Eeprom = DriverTest;

uint32_t TransferCount(int board = 0) { return kdsim::Inspect(board).counters.transfers; }

std::string BytesOf(const BoardInfoRecord& record) {
  return {reinterpret_cast<const char*>(&record), sizeof record};
}

// Nothing but what the driver adds.
void ExpectEmpty(const BoardInfoRecord& record, const char* deviceName) {
  // The date can't be known here, so only its shape is checked and it is copied into the wanted
  // record. All else but the name must be zero; callers fill the record with 0x55 first, so a byte
  // the driver leaves alone fails the comparison.
  EXPECT_THAT(record.driverDate, MatchesRegex("... .. 2..."));
  BoardInfoRecord wanted{};
  std::strcpy(wanted.deviceName, deviceName);
  std::strcpy(wanted.driverDate, record.driverDate);
  EXPECT_EQ(BytesOf(record), BytesOf(wanted));
}

// User addresses count from chip byte 128, so 0x70 means byte 240 and only 16 of the 200 bytes
// fit; the rest are dropped without an error. The address 0xC300 stands for the start of the chip
// itself.
TEST_F(Eeprom, TheUserAreaLiesBehindTheRecordAndEndsWithTheChip) {
  const Device device = Open(Dx);
  std::array<uint8_t, 256> data;
  std::iota(data.begin(), data.end(), 0);
  auto wanted = kdsim::Inspect().eeprom;

  const kdsim::Nanoseconds start = kdsim::Now();
  CALL(device, WriteEEPROM, 0x70, 200, data.data());
  EXPECT_NEAR(kdsim::Now() - start, 16 * 30 * kMillisecond, 16 * kMillisecond);
  std::copy_n(data.begin(), 16, &wanted[240]);
  CALL(device, WriteEEPROM, 0xC300, 2, &data[7]);
  std::copy_n(&data[7], 2, &wanted[0]);
  EXPECT_EQ(device.Run("WRITEEEPROM 5 3 \"xy\""), kOk);
  // Three bytes are the two letters and their terminating zero, at 128 + 5 = 133.
  std::copy_n("xy", 3, &wanted[133]);
  EXPECT_EQ(kdsim::Inspect().eeprom, wanted);

  char read[] = "????";
  CALL(device, ReadEEPROM, 0xC305, 3, read);
  EXPECT_STREQ(read, "D00?");
  CALL(device, ReadEEPROM, 5, 2, read);
  CALL(device, ReadEEPROM, 0, 0, read);
  EXPECT_STREQ(read, "xy0?");
  EXPECT_EQ(device.TakeError(), kOk);
}

TEST_F(Eeprom, AWriteNeverWrapsIntoTheRecordOrRunsPastItsText) {
  const Device device = Open(Dx);
  const uint32_t transfers = TransferCount();
  const uint8_t data[257] = {};
  // User address 128 would be chip byte 256, and 0xFF80 + 128 would be 0x10000: both wrap to the
  // record in 8 or 16 bits. 0xC2FF and 0xC301 lie on either side of 0xC300, and 257 is one byte
  // more than the chip holds.
  const std::pair<uint16_t, uint16_t> cases[] = {
      {128, 1}, {0xC2FF, 1}, {0xC301, 1}, {0xFF80, 1}, {0xC300, 257}};
  for (const auto& [address, count] : cases) {
    CALL(device, WriteEEPROM, address, count, data);
    EXPECT_EQ(device.TakeError().code, 20) << address;
  }
  // With its terminator the text is three bytes long, so a count of four would read past it.
  EXPECT_EQ(device.Run("WRITEEEPROM 0 4 \"xy\"").code, 20);
  EXPECT_EQ(device.Run("WRITEEEPROM 0 0 \"xy\""), kOk);
  EXPECT_EQ(TransferCount(), transfers);
}

TEST_F(Eeprom, TheFirstFailedByteEndsTheCommand) {
  const Device device = Open(Dx);
  kdsim::SetFaults({.failTransfer = 2, .failCount = 3});
  EXPECT_EQ(device.Run("WRITEEEPROM 0 3 \"abc\""),
            (Error{51, "WriteEEPROM - no i2c write acknowledge"}));
  // These are user bytes 0 to 2. Only 'a' went out before the second transfer failed; 'b' and 'c'
  // were not stored.
  const auto bytes = kdsim::Inspect().eeprom;
  EXPECT_THAT(std::vector(&bytes[128], &bytes[131]), ElementsAre('a', 0xFF, 0xFF));

  // The first byte takes two addresses.
  kdsim::SetFaults({.failTransfer = 4, .failCount = 3});
  // Transfers 1 and 2 fetch 'K', 3 fetches 'D' and 4 fails. The place of the failed byte gets
  // 0xFF, and the one after it is not touched.
  char read[] = "????";
  CALL(device, ReadEEPROM, 0xC304, 4, read);
  EXPECT_STREQ(read, "KD\xFF?");
  EXPECT_EQ(device.TakeError(), (Error{51, "ReadEEPROM - no i2c read address acknowledge"}));
}

TEST_F(Eeprom, OnlyAPlausibleRecordIsHandedOut) {
  const auto read = [&](const kdsim::BoardSetup& board) {
    BoardInfoRecord record;
    std::memset(&record, 0x55, sizeof record);
    const Device device = Open(MachineWith({board}));
    CALL(device, ReadBoardInfoRecord, &record);
    return record;
  };
  const BoardInfoRecord record = read({.type = Dx, .serial = "ab-------12", .revision = "3x"});
  EXPECT_EQ(record.reserved0, 0);
  EXPECT_EQ(record.deviceType, 0x60);
  EXPECT_STREQ(record.serialNumber, "ab-------12");
  EXPECT_STREQ(record.revision, "3x");
  EXPECT_STREQ(record.boardType, "TessrDX");
  EXPECT_STREQ(record.deviceName, "TessrDX");
  EXPECT_EQ(read({.type = Dx, .deviceType = 0x61}).deviceType, 0x61);

  // Each serial breaks one rule: a digit as first letter, a digit as second, a letter among the
  // last two digits, ten characters instead of eleven. The dashes accepted above show that the
  // middle need not be digits.
  for (const char* serial : {"1B345678901", "A2345678901", "AB3456789x1", "AB34567890"}) {
    SCOPED_TRACE(serial);
    ExpectEmpty(read({.type = Dx, .serial = serial}), "TessrDX");
  }
  ExpectEmpty(read({.type = Dx, .revision = "v2"}), "TessrDX");
}

class BoardInfo : public DriverTest {
 protected:
  // The answer packs the place of the board as bus * 256 + slot: 0x104 is bus 1, slot 4, and 0xF1F
  // is bus 15, slot 31. Zero or a negative number means that there is no place to tell.
  int Ask(int board) {
    std::memset(&record, 0x55, sizeof record);
    return EXPORT(TheDriver(), kdGetBoardInfo)(board, &record);
  }

  BoardInfoRecord record{};
};

TEST_F(BoardInfo, ComesFromInitBoardOrFromOneReadOfTheEeprom) {
  const Device device = Open(MachineWith({{.type = Dx}, {.type = Lx, .bus = 15, .slot = 31}}));
  const uint32_t transfers = TransferCount(0);
  EXPECT_EQ(Ask(0), 0x104);
  EXPECT_STREQ(record.deviceName, "TessrDX");
  EXPECT_EQ(TransferCount(0), transfers);

  kdsim::StartTrace(1);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Ask(1), 0xF1F);
    EXPECT_STREQ(record.serialNumber, "KD000000002");
    EXPECT_STREQ(record.boardType, "TessrLX");
    EXPECT_STREQ(record.deviceName, "");
    EXPECT_EQ(record.deviceType, 0);
  }
  // Two transfers for two rounds: the first question sets the EEPROM address to 0 and reads, the
  // second is answered from the cache.
  const auto read = kdsim::Transfers(1);
  ASSERT_EQ(read.size(), 2U);
  EXPECT_THAT(read[0].bytes, ElementsAre(0xA0, 0));
  // The chip's address byte and 116 bytes of data. The reader withholds the last acknowledge,
  // which is how a sequential read ends in I2C.
  std::vector<bool> allButTheLast(1 + 116, true);
  allButTheLast.back() = false;
  EXPECT_EQ(read[1].acknowledged, allButTheLast);

  const auto writes = kdsim::RegisterWrites(1);
  EXPECT_EQ(writes[0].offset, kCapture);
  EXPECT_EQ(writes[0].value, 0x80C0U);
  EXPECT_NEAR(writes[3].time - writes[2].time, 8 * kMicrosecond, kMicrosecond);
  EXPECT_NEAR(writes.end()[-1].time - writes.end()[-2].time, 30 * kMillisecond, kMicrosecond);
  EXPECT_EQ(writes.back().value & 0xE, 0xCU);
}

TEST_F(BoardInfo, FillsTheRecordAlsoWhenThereIsNothingToTell) {
  const kdsim::BoardSetup dx{.type = Dx};
  // An unknown number is answered with minus the count of boards: -3 for three, -2 for two, 0 for
  // none. A board that is found still gives its place, 0x104, when its record can't be read.
  const struct {
    std::vector<kdsim::BoardSetup> boards;
    int number;
    int result;
    kdsim::Faults faults{};
  } cases[] = {
      {{}, 0, 0},
      {{dx, dx, dx}, 3, -3},
      {{dx, dx}, 1 << 24, -2},
      {{dx, dx}, -1, -2},
      {{dx}, 0, -100, {.noContext = true}},
      {{dx}, 0, 0x104, {.noMapping = true}},
      {{{.type = Dx, .eeprom = kdsim::EepromKind::Absent}}, 0, 0x104},
      {{{.type = Dx, .baseAddress = 0}}, 0, 0x104},  // no window to reach the EEPROM through
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    Start(MachineWith(c.boards));
    kdsim::SetFaults(c.faults);
    EXPECT_EQ(Ask(c.number), c.result);
    ExpectEmpty(record, "");
    EXPECT_THAT(kdsim::Violations(), ::testing::IsEmpty());
  }
}

TEST_F(BoardInfo, BoardsBeyondTheCacheAreReadEachTime) {
  const Driver& driver = Start(MachineWith(std::vector<kdsim::BoardSetup>(17, {.type = Dx})));
  // The cache has room for boards 0 to 15, so number 16 costs two transfers at each question.
  // 0x114 is bus 1, slot 20.
  for (const uint32_t transfers : {2, 4}) {
    EXPECT_EQ(Ask(16), 0x114);
    EXPECT_STREQ(record.serialNumber, "KD000000017");
    EXPECT_EQ(TransferCount(16), transfers);
  }
  // The last handle lies right behind the cache.
  const Device device = driver.Open({"SELBOARD 16"});
  EXPECT_EQ(Ask(16), 0x114);
  // A null handle yields a duplicate of the last one opened. Had Ask(16) stored its record behind
  // the cache, that handle would be overwritten and the blocks would differ.
  const Device duplicate(driver, EXPORT(driver, kdDuplicateDeviceHandle)(nullptr));
  EXPECT_EQ(duplicate->block, device->block);
}

std::function<void()> duringOpen;
void KD_CDECL DuringOpen(DeviceHandle* /*handle*/) { duringOpen(); }

TEST_F(BoardInfo, WaitsForAnOpenThatIsUnderWay) {
  const Driver& driver = Start(Dx);
  std::future<int> answer;
  duringOpen = [&] {
    std::promise<void> asking;
    std::future<void> asked = asking.get_future();
    answer = std::async(std::launch::async, [this, asking = std::move(asking)]() mutable {
      asking.set_value();
      return Ask(0);
    });
    // Waits only until the other thread is about to ask. Waiting for the answer here would block
    // for ever, because kdGetBoardInfo waits for the very open that runs this handler.
    asked.wait();
  };
  EXPORT(driver, kdAddUserFunction)("DuringOpen @", reinterpret_cast<KdHandler>(DuringOpen));
  const Device device = driver.Open({"DuringOpen"});
  EXPECT_EQ(answer.get(), 0x104);
  EXPECT_STREQ(record.deviceName, "TessrDX") << "only INITBOARD fills this in";
}

#ifdef _WIN32
// The other process has a machine of its own, so whatever it knows of ours comes from the cache.
TEST_F(BoardInfo, TheCacheIsSharedBetweenProcesses) {
  const auto askElsewhere = [&](const std::string& boards, const char* number) {
    const ScopedVariable machine("KDSIM_BOARDS", boards.c_str());
    const std::string program = (BinFolder() / "ask_board_info.exe").string();
    const int result = _spawnl(_P_WAIT, program.c_str(), "ask_board_info", number, nullptr);
    ReadBytes("RECORD.BIN").copy(reinterpret_cast<char*>(&record), sizeof record);
    return result;
  };
  const Device device = Open(MachineWith({{.type = Dx, .bus = 3, .serial = "XY123456789"}}));
  EXPECT_EQ(askElsewhere("none", "0"), 0x304);
  EXPECT_STREQ(record.serialNumber, "XY123456789");
  EXPECT_EQ(askElsewhere("none", "1"), 0);

  EXPECT_EQ(Ask(2), -1);
  // The other process has three boards and reads the third, in slot 6, into the cache. The next
  // question here then gets 0x106 for a number that this machine, with its one board, lacks.
  EXPECT_EQ(askElsewhere("zeta-nomsvp,dx,lxvs", "2"), 0x106);
  EXPECT_EQ(Ask(2), 0x106);
  EXPECT_STREQ(record.boardType, "TessrLXvs");
}
#endif

}  // namespace
}  // namespace kdtest
