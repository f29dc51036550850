// The three exports with which a host captures into a ring of buffers.
#include <array>
#include <cstring>
#include <optional>

#include "tests/driver/lx/lx_test.h"

namespace kdtest::lx {
namespace {

constexpr uint32_t kWidth = 768;
constexpr uint32_t kFrameBytes = kWidth * 576;
constexpr uint32_t kMemoryBytes = 0x200000;

// Of the even and the odd field, as offsets into the capture memory.
using Offsets = std::pair<uint32_t, uint32_t>;

class LxMultiBuffer : public LxTest {
 protected:
  // The capture runs, but the clock stands still.
  Device OpenAndArm() {
    Device device = Open(BoardType::Lx);
    EXPECT_EQ(device.HandBack(), kOk);
    EXPECT_EQ(device.Run("CONTINOUSSNAP"), kOk);
    program_ = KD_CAPTURE_PROGRAM(device.Handle());
    base_ = device->accessPhysical[KD_ACCESS_CAPTURE];
    return device;
  }

  int Initialise(uint32_t count, uint32_t step, uint32_t** counter = nullptr) {
    return EXPORT(TheDriver(), kdsInitialiseMultiBuffer)(program_, count, step, counter);
  }
  int Isr(int index) { return EXPORT(TheDriver(), kdsMultiBufferIsr)(program_, index); }
  int Terminate() { return EXPORT(TheDriver(), kdsTerminateMultiBuffer)(program_); }

  Offsets Starts() const { return Registers(0x00, 0x0C); }
  Offsets Ends() const { return Registers(0x8C, 0x90); }
  Offsets StartsOfBuffer(int buffer) {
    Isr(2 * buffer);
    Isr(2 * buffer + 1);
    return Starts();
  }

  KdDmaProgram* program_ = nullptr;

 private:
  Offsets Registers(uint32_t even, uint32_t odd) const {
    const kdsim::BoardState board = kdsim::Inspect();
    return {board.Register(even) - base_, board.Register(odd) - base_};
  }

  uint32_t base_ = 0;
};

TEST_F(LxMultiBuffer, RingTakes200ConsecutiveFrames) {
  constexpr int kBuffers = 4;
  const Device device = OpenAndArm();
  ASSERT_EQ(Initialise(2 * kBuffers, kFrameBytes), 1);
  CALL(device, SetIntrMask, KD_INTR_EVEN_END | KD_INTR_ODD_END);
  ASSERT_EQ(device.Run("SELINTR 1"), kOk);
  const auto nextEvent = [&] { return static_cast<int>(CALL(device, WaitForIntr, 0, 0)); };

  // The capture may have begun with an odd field; the frame after it is whole.
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(nextEvent() == KD_INTR_ODD_END || nextEvent() == KD_INTR_ODD_END);
  }
  ASSERT_TRUE(ShowsPicture({device.CaptureBuffer(), 1}, AsGrey));
  const uint32_t firstFrame = kdsim::CapturedFields().back().frame + 1;
  // Below its mark, every frame is the same.
  constexpr uint32_t kMarkBytes = kdsim::kMarkRows * kWidth;
  const std::vector<uint8_t> body(device.CaptureBuffer() + kMarkBytes,
                                  device.CaptureBuffer() + kFrameBytes);
  const auto buffer = [&](int frame) {
    return device.CaptureBuffer() + frame % kBuffers * kFrameBytes;
  };

  for (int frame = 0; frame < 200 + kBuffers - 1; ++frame) {
    std::memset(buffer(frame), 0, kFrameBytes);
    const int next = (frame + 1) % kBuffers;
    ASSERT_EQ(nextEvent(), KD_INTR_EVEN_END);
    Isr(2 * next);
    ASSERT_EQ(nextEvent(), KD_INTR_ODD_END);
    Isr(2 * next + 1);

    // The host looks as late as it can.
    const int oldest = frame - (kBuffers - 1);
    if (oldest < 0) continue;
    ASSERT_EQ(kdsim::FrameMark(buffer(oldest), 1), firstFrame + oldest);
    ASSERT_EQ(kdsim::FrameMark(buffer(oldest) + kWidth, 1), firstFrame + oldest);
    ASSERT_EQ(std::memcmp(buffer(oldest) + kMarkBytes, body.data(), body.size()), 0) << oldest;
  }
  EXPECT_EQ(Terminate(), 1);
  EXPECT_EQ(Starts(), Offsets(0, kWidth));
}

// A host that does what docs/hosts.md says, in its order, through the slots and the exports. Every
// field has to land in the ring's next buffer, and each buffer, read through a bank as the host
// reads it, has to hold the two fields that went there last.
TEST_F(LxMultiBuffer, HostsOrderFillsEveryBufferInTurn) {
  constexpr int kBuffers = 3;
  constexpr int kRounds = 3;
  const Device device = Open(BoardType::Lx);
  DeviceHandle* const handle = device.Handle();
  ASSERT_EQ(device.HandBack(), kOk);
  program_ = KD_CAPTURE_PROGRAM(handle);
  KD_CALL(handle, SetIntrMask)(handle, KD_INTR_EVEN_END | KD_INTR_ODD_END);
  KD_CALL(handle, SelIntr)(handle, 1);
  KD_CALL(handle, ContinousSnap)(handle);
  ASSERT_EQ(Initialise(2 * kBuffers, kFrameBytes), 1);
  ASSERT_EQ(device.TakeError(), kOk);

  const size_t before = kdsim::CapturedFields().size();
  unsigned even = 0;
  unsigned odd = 0;
  while (odd < kBuffers * kRounds) {
    const uint32_t events = KD_CALL(handle, WaitForIntr)(handle, 0, 0);
    ASSERT_NE(events & (KD_INTR_EVEN_END | KD_INTR_ODD_END), 0U);
    if (events & KD_INTR_EVEN_END) Isr(2 * (++even % kBuffers));
    if (events & KD_INTR_ODD_END) Isr(2 * (++odd % kBuffers) + 1);
  }
  KD_CALL(handle, StopContinousSnap)(handle);
  ASSERT_EQ(Terminate(), 1);
  ASSERT_EQ(device.TakeError(), kOk);

  // The fields since the start, and the buffer that each of them had to go to.
  const std::vector<kdsim::CapturedField> all = kdsim::CapturedFields();
  const std::vector<kdsim::CapturedField> fields(all.begin() + before, all.end());
  ASSERT_GE(fields.size(), 2U * kBuffers * kRounds - 1);
  const uint32_t base = device->accessPhysical[KD_ACCESS_CAPTURE];
  std::array<std::optional<kdsim::CapturedField>, 2 * kBuffers> last;
  int count[2] = {0, 0};
  for (size_t i = 0; i < fields.size(); ++i) {
    const kdsim::CapturedField& field = fields[i];
    SCOPED_TRACE(i);
    if (i > 0) {
      EXPECT_NE(field.odd, fields[i - 1].odd) << "a field was lost";
    }
    const int buffer = count[field.odd]++ % kBuffers;
    EXPECT_EQ(field.address, base + buffer * kFrameBytes + field.odd * kWidth);
    EXPECT_FALSE(field.cut);
    last[2 * buffer + field.odd] = field;
  }

  for (int buffer = 0; buffer < kBuffers; ++buffer) {
    SCOPED_TRACE(buffer);
    ASSERT_EQ(device.Run("DEFINEBANK 30 " + std::to_string(buffer * kFrameBytes) + " 768 1 1"),
              kOk);
    std::vector<uint8_t> pixels(kFrameBytes);
    KD_CALL(handle, ReadBlock)(handle, 30, 0, 0, kWidth, 576, 1, pixels.data());
    ASSERT_EQ(device.TakeError(), kOk);
    for (const int kind : {0, 1}) {
      ASSERT_TRUE(last[2 * buffer + kind].has_value());
      EXPECT_TRUE(ShowsField({pixels.data() + kind * kWidth, 1, 1, kWidth, 288, 2 * kWidth},
                             *last[2 * buffer + kind], AsGrey));
    }
  }
}

TEST_F(LxMultiBuffer, ListBeginsWhereTheProgramPoints) {
  const Device device = OpenAndArm();
  uint32_t* counter = nullptr;
  ASSERT_EQ(Initialise(4, kFrameBytes, &counter), 1);
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(*counter, 4U);
  EXPECT_EQ(Ends(), Offsets(kMemoryBytes - 4, kMemoryBytes - 4));
  Isr(3);
  EXPECT_EQ(Starts(), Offsets(0, kFrameBytes + kWidth));
  Isr(2);

  ASSERT_EQ(Initialise(6, 4096), 1);
  EXPECT_EQ(*counter, 6U);
  EXPECT_EQ(StartsOfBuffer(2), Offsets(kFrameBytes + 8192, kFrameBytes + 8192 + kWidth));
  EXPECT_EQ(Initialise(0, 0), 1);
  EXPECT_EQ(*counter, 0U);
  EXPECT_EQ(Starts(), Offsets(kFrameBytes, kFrameBytes + kWidth));
  EXPECT_EQ(Ends(), Offsets(kMemoryBytes - 4, kMemoryBytes - 4));

  // Left for the library to free when it is unloaded.
  EXPECT_EQ(Initialise(2, 0), 1);
}

TEST_F(LxMultiBuffer, BufferBeyondTheMemoryEndsTheListAndTheDma) {
  const Device device = OpenAndArm();
  uint32_t* counter = nullptr;
  EXPECT_EQ(Initialise(2, kMemoryBytes - kWidth), 1);
  EXPECT_EQ(Initialise(2, kMemoryBytes - kWidth + 4), 0);
  EXPECT_EQ(Initialise(4, -kWidth), 0) << "a step does not wrap around";
  EXPECT_EQ(Initialise(12, kFrameBytes, &counter), 0);
  EXPECT_EQ(*counter, 12U);
  EXPECT_EQ(StartsOfBuffer(5), Offsets(0, 0));

  // A host that goes on regardless loses the lower part of the picture, and nothing else.
  EXPECT_EQ(StartsOfBuffer(4), Offsets(4 * kFrameBytes, 4 * kFrameBytes + kWidth));
  EXPECT_EQ(Ends(), Offsets(kMemoryBytes - 4, kMemoryBytes - 4));
  kdsim::Step(100 * kdsim::kMillisecond);
  ASSERT_THAT(kdsim::CapturedFields(), Not(IsEmpty()));
  EXPECT_TRUE(kdsim::CapturedFields().back().cut);
}

// The bridge would begin such a buffer's fields at the dword below its start.
TEST_F(LxMultiBuffer, BufferOffADwordEndsTheList) {
  const Device device = OpenAndArm();
  for (const uint32_t step : {kFrameBytes + 2, kFrameBytes + 1, kFrameBytes - 1, 6U}) {
    SCOPED_TRACE(step);
    EXPECT_EQ(Initialise(6, step), 0);
    EXPECT_EQ(StartsOfBuffer(1), Offsets(0, 0));
    EXPECT_EQ(StartsOfBuffer(2), Offsets(0, 0));
    EXPECT_EQ(StartsOfBuffer(0), Offsets(0, kWidth));
  }

  // A step of whole dwords: the second buffer a dword behind the first frame.
  constexpr uint32_t kStep = kFrameBytes + 4;
  ASSERT_EQ(Initialise(4, kStep), 1);
  EXPECT_EQ(StartsOfBuffer(1), Offsets(kStep, kStep + kWidth));
  // A field that had begun before lands where it began.
  kdsim::Step(50 * kdsim::kMillisecond);
  std::memset(device.CaptureBuffer(), 0, kMemoryBytes);
  const size_t before = kdsim::CapturedFields().size();
  kdsim::Step(100 * kdsim::kMillisecond);
  const std::vector<kdsim::CapturedField> fields = kdsim::CapturedFields();
  ASSERT_GE(fields.size(), before + 2);
  for (const kdsim::CapturedField& field : {fields.end()[-2], fields.end()[-1]}) {
    const uint8_t* lines = device.CaptureBuffer() + kStep + field.odd * kWidth;
    EXPECT_TRUE(ShowsField({lines, 1, 1, kWidth, 288, 2 * kWidth}, field, AsGrey));
  }
  const std::vector<uint8_t> zeros(kStep);
  EXPECT_EQ(std::memcmp(device.CaptureBuffer(), zeros.data(), zeros.size()), 0);
  EXPECT_EQ(Terminate(), 1);
}

// There the bridge would begin every field up to three bytes early: no snap arms the capture,
// and no list begins.
TEST_F(LxMultiBuffer, CaptureBufferOffADwordBeginsNoList) {
  const Device device = Open(BoardType::Lx, {"SETFRAMEBUFFEROFFSET 0x402"});
  ASSERT_EQ(device.HandBack(), kOk);
  EXPECT_EQ(device.Run("CONTINOUSSNAP"), (Error{33, "Snap - misaligned capture buffer"}));
  program_ = KD_CAPTURE_PROGRAM(device.Handle());
  const uint32_t fields = kdsim::Inspect().counters.fieldsCaptured;
  EXPECT_EQ(Initialise(4, kFrameBytes), 0);
  kdsim::Step(100 * kdsim::kMillisecond);
  EXPECT_EQ(kdsim::Inspect().counters.fieldsCaptured, fields);
}

TEST_F(LxMultiBuffer, MisuseWritesNoRegister) {
  const Device device = OpenAndArm();
  kdsim::StartTrace();
  EXPECT_EQ(Terminate(), 0);
  EXPECT_EQ(Isr(0), 0);
  EXPECT_EQ(Initialise(0, kFrameBytes), 0);
  EXPECT_EQ(Initialise(3, kFrameBytes), 0);
  FailAllocations(1);
  EXPECT_EQ(Initialise(4, kFrameBytes), 0);
  EXPECT_EQ(Isr(0), 0);
  EXPECT_THAT(kdsim::RegisterWrites(), IsEmpty());

  ASSERT_EQ(Initialise(4, kFrameBytes), 1);
  kdsim::StartTrace();
  EXPECT_EQ(Isr(4), 0);
  EXPECT_EQ(Isr(-1), 0);
  KdDmaProgram* const program = std::exchange(program_, nullptr);
  EXPECT_EQ(Isr(0), 0);
  EXPECT_EQ(Initialise(2, kFrameBytes), 0);
  EXPECT_EQ(Terminate(), 0);
  EXPECT_THAT(kdsim::RegisterWrites(), IsEmpty());
  program_ = program;
  EXPECT_EQ(Terminate(), 1);
}

#ifdef _WIN32
TEST_F(LxMultiBuffer, ExportsHaveTheirOrdinals) {
  const Driver& driver = Start(BoardType::Lx);
  uintptr_t ordinal = 100;
  for (const char* name : {"kdsTerminateMultiBuffer", "kdsInitialiseMultiBuffer",
                           "kdsMultiBufferIsr", "kdGetBoardInfo", "kdSelBoard"}) {
    EXPECT_EQ(FindExport(driver.Module(), reinterpret_cast<const char*>(ordinal++)),
              driver.Export<void>(name))
        << name;
  }
}
#endif

}  // namespace
}  // namespace kdtest::lx
