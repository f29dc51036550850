// The three drivers in one process, with two boards of one type among their boards.
#include "tests/support/driver_test.h"

namespace kdtest {
namespace {

using enum BoardType;

// In PCI order, which is also each board's number for SELBOARD.
struct Place {
  BoardType type;
  int colourMode;
  int bytesPerPixel;
  Encode encode;
};
const Place kPlaces[] = {
    {Zeta, 8, 4, AsRgb32}, {Zeta, 0, 1, AsGrey}, {Lx, 0, 1, AsGrey}, {Dx, 8, 4, AsRgb32}};

class SideBySide : public DriverTest {
 protected:
  void SetUp() override {
    // Slower accesses fill the drivers' waits with fewer of them.
    kdsim::Machine machine{.freeRunning = false, .accessCost = 2 * kdsim::kMicrosecond};
    for (const Place& place : kPlaces) machine.boards.push_back({.type = place.type});
    Start(machine);
    lx_.emplace(Lx);
    dx_.emplace(Dx);
  }

  void TearDown() override {
    dx_.reset();
    lx_.reset();
    DriverTest::TearDown();
  }

  const Driver& DriverOf(BoardType type) {
    return type == Lx ? *lx_ : type == Dx ? *dx_ : TheDriver();
  }

  // Each board through its own driver, all open at once.
  std::vector<Device> OpenAll() {
    std::vector<Device> devices;
    for (const Place& place : kPlaces) {
      devices.push_back(
          DriverOf(place.type).Open({"SELBOARD " + std::to_string(&place - kPlaces)}));
      EXPECT_EQ(devices.back().TakeError(), kOk);
    }
    return devices;
  }

  // Every board has its own capture buffer, and its own picture in it.
  static void CaptureOnEach(const std::vector<Device>& devices) {
    for (const Place& place : kPlaces) {
      const Device& device = devices[&place - kPlaces];
      ASSERT_EQ(device.HandBack(), kOk);
      ASSERT_EQ(device.Run("SELCOLORMODE " + std::to_string(place.colourMode)), kOk);
      ASSERT_EQ(device.Run("SELVIDEOMODE 0"), kOk);
      ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
    }
    for (const Place& place : kPlaces) {
      const int board = &place - kPlaces;
      EXPECT_TRUE(ShowsPicture({.pixels = devices[board].CaptureBuffer(),
                                .bytesPerPixel = place.bytesPerPixel,
                                .board = board},
                               place.encode))
          << "board " << board;
    }
  }

  // Loaded after the ZETA driver, and unloaded before it.
  std::optional<Driver> lx_;
  std::optional<Driver> dx_;
};

struct Footprint {
  size_t handles = OpenHandles();
  size_t threads = RunningThreads();
  size_t blocks = LiveAllocations();
  kdsim::HandedOut layer = kdsim::Outstanding();
};

TEST_F(SideBySide, ThreeDriversAndTwoBoardsOfOneTypeCaptureAtOnce) {
  const std::vector<Device> devices = OpenAll();
  CaptureOnEach(devices);
  EXPECT_EQ(kdsim::Outstanding().modules, 4);
}

TEST_F(SideBySide, AHundredOpensAndClosesLeaveNothingBehind) {
  // The first round makes what a process keeps: the drivers' user functions, the system's threads.
  CaptureOnEach(OpenAll());
  const Footprint before;
  for (int round = 0; round < 100; ++round) OpenAll();
  // A worker thread may still be on its way out when its board is closed.
  EXPECT_TRUE(Eventually([&] { return RunningThreads() == before.threads; }));
  const Footprint after;
  EXPECT_EQ(after.handles, before.handles);
  EXPECT_EQ(after.blocks, before.blocks);
  EXPECT_TRUE(after.layer == before.layer);
  EXPECT_TRUE(after.layer == kdsim::HandedOut{});

  // The table of user functions, which the drivers share with the host, still has room.
  const auto host = reinterpret_cast<KdHandler>(+[] {});
  EXPECT_GT(EXPORT(TheDriver(), kdAddUserFunction)("HostFunction", host), 0);
  EXPECT_GT(EXPORT(*lx_, kdAddUserFunction)("HostFunction", host), 0);
}

}  // namespace
}  // namespace kdtest
