// The shortest way from an open to a picture, on each model board, and that way under faults.
#include "tests/support/driver_test.h"

namespace kdtest {
namespace {

using ::testing::IsEmpty;

struct Capture {
  BoardType board;
  int colourMode;
  int bytesPerPixel;
  uint32_t (*encode)(kdsim::Rgb, int);
};

enum Phase { kOpen, kCapture, kSave, kClose, kPhases };

// How many transfers the model had counted by the end of each phase.
using PhaseEnds = std::array<uint32_t, kPhases>;

class EveryBoard : public DriverTest, public ::testing::WithParamInterface<Capture> {
 protected:
  static constexpr int kWidth = 768;
  static constexpr int kHeight = 576;

  // Opens, captures, saves and closes. A step either reports an error, which ends the run, or
  // leaves what it has to: the picture in memory, then in the file. Returns whether all succeeded.
  bool CaptureAndSave(PhaseEnds* ends = nullptr) {
    const Capture& capture = GetParam();
    const auto endPhase = [&](Phase phase) {
      if (ends) (*ends)[phase] = kdsim::Inspect().counters.transfers;
    };
    Device device = TheDriver().Open();
    bool done = device.OpenResult() == 0 && device.TakeError() == kOk;
    endPhase(kOpen);

    for (const std::string& line : {"SELCOLORMODE " + std::to_string(capture.colourMode),
                                    std::string("SELVIDEOMODE 0"), std::string("SINGLESNAP 1")}) {
      done = done && device.HandBack() == kOk && device.Run(line) == kOk;
    }
    if (done) {
      EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), capture.bytesPerPixel}, capture.encode));
    }
    endPhase(kCapture);

    done = done && device.Run("SAVEIMAGE 0 0 0 768 576 PICTURE.RAW 0") == kOk;
    if (done) {
      const size_t bytes = size_t{kWidth} * kHeight * capture.bytesPerPixel;
      EXPECT_EQ(ReadBytes("PICTURE.RAW"),
                std::string(reinterpret_cast<const char*>(device.CaptureBuffer()), bytes));
    }
    endPhase(kSave);

    device.Close();
    endPhase(kClose);
    return done;
  }

  // After a run: the board is quiet, and the layer and, once the driver is gone, the heap have
  // everything back.
  void ExpectNothingLeft() {
    EXPECT_FALSE(kdsim::Inspect().BusMastering());
    EXPECT_TRUE(kdsim::Outstanding() == kdsim::HandedOut{}) << "the layer did not get all back";
    EXPECT_THAT(kdsim::Violations(), IsEmpty());
    TheDriver().Unload();
    EXPECT_EQ(LiveAllocations(), 0U);
  }
};

TEST_P(EveryBoard, OpensAndCapturesThePicture) {
  const Capture& capture = GetParam();
  const Device device = Open(capture.board);
  ASSERT_EQ(device.HandBack(), kOk);
  ASSERT_EQ(device.Run("SELCOLORMODE " + std::to_string(capture.colourMode)), kOk);
  ASSERT_EQ(device.Run("SELVIDEOMODE 0"), kOk);
  ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), capture.bytesPerPixel}, capture.encode));
}

// Lines that succeed on the board and go through a serial transfer, a decoder or a DMA program,
// each of which reports only what fails.
std::vector<std::string> SucceedingLines(BoardType board) {
  std::vector<std::string> lines = {
      "SELINPUT 1",   "SETGAIN 1 1536", "SETOFFSET 1 1024",  "SELVIDEOMODE 0", "SINGLESNAP 1",
      "SINGLESNAP 0", "CONTINOUSSNAP",  "STOPCONTINOUSSNAP", "ABORTSNAP 0 0",  "LOADTIMINGRAM"};
  if (board == BoardType::Dx) {
    lines.insert(lines.end(), {"READREGISTERWORD 0x4005", "WRITEREGISTERWORD 0x400A 0x80",
                               "SETANALOGVALUE 17 10", "SETANALOGVALUE 23 0x0F0F", "SELINPUTLUT 1",
                               "SETSCALERMODE 2 0 1"});
  } else {
    // The status of the acquisition LCA, on the fast path and on the timed one.
    lines.insert(lines.end(), {"READREGISTERWORD 0x14FF", "READREGISTERWORD 0x1400"});
  }
  if (board == BoardType::Zeta) lines.emplace_back("GETDEVICEINFO 2 2 0");
  return lines;
}

// A host may keep a text of its own in the handle; a command that succeeds leaves it there.
TEST_P(EveryBoard, ASuccessLeavesTheHostsErrorTextAlone) {
  const Capture& capture = GetParam();
  const Device device = Open(capture.board);
  const auto setText = EXPORT(TheDriver(), kdSetErrString);
  const auto interpret = EXPORT(TheDriver(), kdInterpretString);
  std::vector<std::string> lines = SucceedingLines(capture.board);
  lines.insert(lines.begin(), "SELCOLORMODE " + std::to_string(capture.colourMode));
  for (std::string& line : lines) {
    SCOPED_TRACE(line);
    ASSERT_EQ(device.HandBack(), kOk);
    setText(device.Handle(), "the host's own");
    EXPECT_EQ(interpret(device.Handle(), line.data()), 1);
    EXPECT_EQ(device.TakeError(), (Error{0, "the host's own"}));
  }
}

// Once: the n-th allocation fails and the later ones succeed. Lastingly: all from the n-th on fail.
constexpr uint32_t kOnce = 1;
constexpr uint32_t kLastingly = kdsim::kForever;

TEST_P(EveryBoard, CapturesOrReportsWhicheverAllocationFails) {
  for (const uint32_t count : {kOnce, kLastingly}) {
    int reported = 0;
    for (uint32_t n = 1;; ++n) {
      SCOPED_TRACE(::testing::Message() << "allocation " << n << (count == kOnce ? " once" : ""));
      Start(GetParam().board);
      FailAllocations(n, count);
      reported += !CaptureAndSave();
      const bool refused = RefusedAllocations() > 0;
      FailAllocations(0);
      ExpectNothingLeft();
      if (!refused) break;
    }
    // Handles, board data, resources, programs and buffers cannot do without their memory.
    EXPECT_GE(reported, 5);
  }
}

// From the n-th on, one address or all of them get no acknowledge, for a spread of n that reaches
// the first, the second and the last transfer of each phase, and others in between.
std::vector<uint32_t> Spread(const PhaseEnds& ends) {
  std::vector<uint32_t> spread;
  uint32_t begin = 0;
  for (const uint32_t end : ends) {
    for (uint32_t offset = 1; begin + offset < end; offset *= 2) spread.push_back(begin + offset);
    if (end > begin) spread.push_back(end);
    begin = end;
  }
  return spread;
}

class EveryBoardsTransfers : public EveryBoard {
 protected:
  // A run without faults, which counts the transfers of each phase.
  void SetUp() override {
    Start(GetParam().board);
    kdsim::StartTrace();
    ASSERT_TRUE(CaptureAndSave(&ends_));
    transfers_ = kdsim::Transfers();
    ExpectNothingLeft();
    ASSERT_GT(ends_[kOpen], 0U);
  }

  // Returns how many runs reported an error.
  int RunWith(kdsim::Faults faults) {
    int reported = 0;
    for (const uint32_t n : Spread(ends_)) {
      SCOPED_TRACE(::testing::Message() << "transfer " << n << " of " << faults.failCount
                                        << (faults.failByHanging ? ", hanging" : ""));
      Start(GetParam().board);
      faults.failTransfer = n;
      kdsim::SetFaults(faults);
      reported += !CaptureAndSave();
      kdsim::SetFaults({});
      ExpectNothingLeft();
    }
    return reported;
  }

  PhaseEnds ends_{};
  std::vector<kdsim::Transfer> transfers_;
};

TEST_P(EveryBoardsTransfers, CapturesOrReportsWhicheverFails) {
  EXPECT_EQ(RunWith({.failCount = kOnce}), 0) << "a lost acknowledge is tried again";
  EXPECT_GT(RunWith({.failCount = kLastingly}), 0);
  // The bridge's own master may also stay busy instead of giving up.
  if (std::any_of(transfers_.begin(), transfers_.end(), [](const auto& t) { return t.hardware; })) {
    EXPECT_GT(RunWith({.failCount = kLastingly, .failByHanging = true}), 0);
  }
}

const Capture kCaptures[] = {
    {BoardType::Zeta, 8, 4, AsRgb32}, {BoardType::ZetaNoMsvp, 0, 1, AsGrey},
    {BoardType::Lx, 0, 1, AsGrey},    {BoardType::LxVs, 0, 1, AsGrey},
    {BoardType::LxA, 7, 2, AsGrey},   {BoardType::Dx, 8, 4, AsRgb32},
};

std::string NameOf(const ::testing::TestParamInfo<Capture>& test) {
  return ::testing::PrintToString(test.param.board);
}

INSTANTIATE_TEST_SUITE_P(, EveryBoard, ::testing::ValuesIn(kCaptures), NameOf);
INSTANTIATE_TEST_SUITE_P(, EveryBoardsTransfers, ::testing::ValuesIn(kCaptures), NameOf);

}  // namespace
}  // namespace kdtest
