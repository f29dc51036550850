// Reading an FPGA file and clocking it into the chip, on the board that has only one.
#include "tests/driver/chips/frames.h"
#include "tests/support/driver_test.h"

namespace kdtest {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

// The length of what precedes the stream; a file one byte shorter than this is refused below.
constexpr size_t kHeaderSize = 38;

class Fpga : public DriverTest {
 protected:
  void SetUp() override {
    // A slow bus shortens the measurement of its rate.
    Start({.boards = {{.type = BoardType::Lx}}, .freeRunning = false, .accessCost = 5000});
    file = ReadBytes("LXVS.BIN");
  }

  // Returns the error of an open whose load fails four times with this status.
  Error FailedOpen(int status) {
    const Device device = TheDriver().Open({kLogToFile});
    std::string attempts;
    for (const char* attempt : {"0", "1", "2", "3"}) {
      attempts += "LCA load loop # " + (attempt + (" : " + std::to_string(status))) + "/0\n";
    }
    // The log may hold earlier opens, so the search starts at the last load. Were there none,
    // substr would throw and the test would fail.
    EXPECT_THAT(Log().substr(Log().rfind("Load LCA[0]")),
                HasSubstr(attempts + "  lca_load result"));
    // A failed open must not leave the board able to write into memory.
    EXPECT_FALSE(kdsim::Inspect().BusMastering());
    return device.TakeError();
  }

  std::string file;
};

TEST_F(Fpga, EachWayOfFailingHasItsText) {
  const struct {
    kdsim::Faults faults;
    int status;
    const char* text;
    uint32_t reads;  // of the pins in an attempt, after the first
    uint32_t bytes;
  } cases[] = {
      {{.fpgaDoneEarly = true}, 4, "early done signal", 0, 0},
      {{.fpgaNeverReady = true}, 1, "busy timeout", 9999, 0},
      {{.fpgaDoneMidway = true}, 2, "signals done", 2 * 151, 150},
      {{.fpgaNeverDone = true}, 3, "no done signal", 2 * 300 + 1, 300},
  };
  std::optional<uint32_t> others;
  for (const auto& c : cases) {
    kdsim::SetFaults(c.faults);
    const uint32_t before = kdsim::Inspect().counters.transfers;
    EXPECT_EQ(FailedOpen(c.status), (Error{112, c.text}));
    // Takes away what the four attempts should cost, such as 4 * (302 + 150) = 1808 transfers for
    // the third case. What remains is the rest of the open, which must be equal in every case, so
    // its own size need not be known.
    const uint32_t rest = kdsim::Inspect().counters.transfers - before - 4 * (c.reads + c.bytes);
    if (!others) others = rest;
    EXPECT_EQ(rest, others) << c.text;
  }
}

TEST_F(Fpga, ABadFileIsRefusedBeforeAnyByteIsSent) {
  // In turn: a changed byte 11, a changed byte 12, zeros in the last two bytes of the header, a
  // header one byte short, a stream one byte short and an empty file.
  const std::string files[] = {
      std::string(file).replace(11, 1, "3"),     std::string(file).replace(12, 1, "X"),
      std::string(file).replace(36, 2, 2, '\0'), file.substr(0, kHeaderSize - 1),
      file.substr(0, file.size() - 1),           "",
  };
  for (const std::string& bad : files) {
    SCOPED_TRACE(&bad - files);
    WriteBytes("LXVS.BIN", bad);
    const Error error = FailedOpen(5);
    EXPECT_EQ(error.code, 3);
    EXPECT_THAT(error.text, EndsWith("LXVS.BIN"));
  }
  std::filesystem::remove("LXVS.BIN");
  // A missing file has the same load status as a bad one, but another error code and only the bare
  // name as its text.
  EXPECT_EQ(FailedOpen(5), (Error{5, "LXVS.BIN"}));
}

TEST_F(Fpga, OnlyTheNameAndTheStreamOfAFileCount) {
  // Overwrites bytes 13 to 35, which lie between the bytes that were checked above, and adds four
  // after the stream. Neither may matter.
  WriteBytes("LXVS.BIN", std::string(file).replace(13, 23, 23, 'x') + "more");
  const Device device = TheDriver().Open({kLogToFile});
  EXPECT_EQ(device.TakeError(), kOk);
  EXPECT_TRUE(kdsim::Inspect().lcaConfigured[0]);
  EXPECT_THAT(Log(), HasSubstr("LXVS.BIN\nLCA load i2c-rc = 0/0\n"));
}

}  // namespace
}  // namespace kdtest
