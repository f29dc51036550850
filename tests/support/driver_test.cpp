/*
 * Runs a driver against a simulated machine for each test, then checks that nothing is left over.
 * The overloads of Start and Open end in the Start that takes a machine, and TearDown checks the
 * boards which that one counted. The picture checks compute each expected pixel from the model and
 * compare it with memory; ShowsPicture splits a frame into its two fields and leaves each to
 * ShowsField.
 */
#include "tests/support/driver_test.h"

#include <cstring>
#include <thread>

namespace kdtest {

Driver& DriverTest::Start(const kdsim::Machine& machine) {
  // The previous driver is unloaded while the machine it ran on is still installed.
  driver_.reset();
  kdsim::Install(machine);
  boards_ = machine.boards.size();
  return driver_.emplace(machine.boards.empty() ? BoardType::Zeta : machine.boards[0].type);
}

Driver& DriverTest::Start(BoardType board) {
  return Start({.boards = {{.type = board}}, .freeRunning = false});
}

Device DriverTest::Open(BoardType board, const std::vector<std::string>& lines) {
  return Open({.boards = {{.type = board}}, .freeRunning = false}, lines);
}

Device DriverTest::Open(const kdsim::Machine& machine, const std::vector<std::string>& lines) {
  Device device = Start(machine).Open(lines);
  if (device.OpenResult() != 0) {
    throw std::runtime_error("open failed: " + ::testing::PrintToString(device.TakeError()));
  }
  return device;
}

void DriverTest::TearDown() {
  kdsim::OnField({});
  // With 0 the counting calloc refuses nothing, so a failure that the test left pending cannot hit
  // the unload below.
  FailAllocations(0);
  // Unloading comes before the counts, because blocks that the driver frees only then would show
  // as leaks.
  driver_.reset();
  EXPECT_EQ(LiveAllocations(), 0U);
  EXPECT_TRUE(kdsim::Outstanding() == kdsim::HandedOut{}) << "the layer did not get all back";
  EXPECT_THAT(kdsim::Violations(), ::testing::IsEmpty());
  for (size_t board = 0; board < boards_; ++board) {
    EXPECT_FALSE(kdsim::Inspect(board).BusMastering()) << "board " << board;
  }
}

bool Eventually(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + kPatience;
  // The condition is tested before the clock, so one that already holds returns without a sleep.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

::testing::AssertionResult ShowsField(const Frame& frame, const kdsim::CapturedField& field,
                                      const Encode& encode) {
  const int pitch = frame.pitch ? frame.pitch : frame.width * frame.bytesPerPixel;
  for (int line = 0; line < frame.height; ++line) {
    const uint8_t* pixel = static_cast<const uint8_t*>(frame.pixels) + line * pitch;
    const int y = field.firstRow + 2 * line;
    for (int x = 0; x < frame.width; ++x, pixel += frame.bytesPerPixel) {
      uint32_t found = 0;
      // The lowest byte comes first in memory: 0x34, 0x12 gives 0x1234.
      for (int byte = 0; byte < frame.bytesPerPixel; ++byte)
        found |= uint32_t{pixel[byte]} << 8 * byte;
      const uint32_t wanted = encode(kdsim::Picture(frame.input, x, y, field.frame), x);
      if (found != wanted) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << found << ", not " << wanted;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ShowsPicture(const Frame& frame, const Encode& encode) {
  const std::vector<kdsim::CapturedField> fields = kdsim::CapturedFields(frame.board);
  // Fields that start at rows 0 and 1 add up to 1 in either order; two of the same kind give 0 or
  // 2.
  if (fields.size() < 2 || fields.end()[-1].firstRow + fields.end()[-2].firstRow != 1) {
    return ::testing::AssertionFailure() << "the last two fields are no frame";
  }
  const int pitch = frame.pitch ? frame.pitch : frame.width * frame.bytesPerPixel;
  for (const kdsim::CapturedField& field : {fields.end()[-2], fields.end()[-1]}) {
    Frame half = frame;
    // At 768 pixels of 2 bytes the pitch is 1536, so the field with firstRow 1 starts at byte 1536
    // and steps by 3072, for 288 of 576 lines.
    half.pixels = static_cast<const uint8_t*>(frame.pixels) + field.firstRow * pitch;
    half.pitch = 2 * pitch;
    half.height = frame.height / 2;
    if (auto result = ShowsField(half, field, encode); !result) return result;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kdtest

void kdsim::PrintTo(BoardType board, std::ostream* stream) {
  // The board's value is the index, so the names must keep the order of the enumerators.
  constexpr const char* kNames[] = {"Zeta", "ZetaNoMsvp", "Lx", "LxVs", "LxA", "Dx"};
  *stream << kNames[static_cast<int>(board)];
}
