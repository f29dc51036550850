// Sequence capture: which field lands where, which lists are refused, and how a sequence ends.
#include <atomic>
#include <cstring>
#include <optional>

#include "tests/driver/dx/dx_test.h"
#include "tests/driver/dx/sequence_list.h"

namespace kdtest {
namespace {

using namespace ::testing;
using kdsim::kMicrosecond;
using kdsim::kMillisecond;

constexpr uint32_t kMemorySize = 0x200000;
// Two fields of 288 lines with 768 bytes each.
constexpr uint32_t kDefaultFrameSize = 442368;

// Serves as the sign that a sequence is running, as long as the host has not selected the
// interrupt for itself.
bool InterruptIsConnected() { return kdsim::Outstanding().interrupts > 0; }

// Counts both kinds of field.
int NumberOf(const kdsim::CapturedField& field) { return 2 * field.frame + field.odd; }

// The semaphore counts announced buffers and is shared by all that a test starts. An announcement
// that nobody took would be counted as the first buffer of the next Watch, so it has to be empty
// before one begins.
class DxSequence : public DriverTest {
 protected:
  // Runs a grey sequence on the driver's thread and looks into each buffer the moment it is
  // announced: it has to show the fields that were captured last. Returns the number of each
  // buffer's first field.
  std::vector<int> Watch(const Device& device, const std::vector<uint32_t>& offsets) {
    const AcquireDef definition = device.Definition();
    const size_t fields = definition.fieldsPerFrame;
    const int width = definition.width[0];
    // Holds the fields captured since the last announcement.
    std::vector<kdsim::CapturedField> fresh;
    std::vector<int> firstFields;
    const auto look = [&] {
      while (frames_.Poll()) {
        SCOPED_TRACE(Message() << "buffer " << firstFields.size());
        uint8_t* buffer = device.CaptureBuffer() + offsets.at(firstFields.size());
        // The entry is made before the check that may leave this lambda, so a buffer without
        // enough fields is still counted and the next announcement is compared with the right
        // offset.
        firstFields.push_back(-1);
        ASSERT_GE(fresh.size(), fields);
        // More fields than a frame needs may have come before an announcement. The last ones are
        // those that the buffer has to show.
        fresh.erase(fresh.begin(), fresh.end() - fields);
        firstFields.back() = NumberOf(fresh[0]);
        // The exchange empties `fresh`, so that no field is credited to two buffers. With two
        // fields a frame, the lines of one field lie two widths apart.
        for (const kdsim::CapturedField& field : std::exchange(fresh, {})) {
          // Unlike a snap, a sequence puts the even field one line down.
          const Frame lines{buffer + (field.odd ? 0 : width), 1, 1, width, definition.lines[0],
                            static_cast<int>(fields) * width};
          EXPECT_TRUE(ShowsField(lines, field, AsGrey));
        }
      }
    };
    // Set in the field callback and read by the waiting test, hence atomic.
    std::atomic<bool> started = false;
    kdsim::OnField([&](const kdsim::FieldEvent& event) {
      // Has to come before the new field is added: an announcement found now belongs to the fields
      // before this event, and the new one would push a right field out of the comparison.
      look();
      if (event.captured) fresh.push_back(*event.captured);
      if (InterruptIsConnected()) started = true;
    });
    // The list is a temporary that is gone after this statement, while the sequence still runs.
    // The driver must not need it once the start has returned.
    EXPECT_EQ(CALL(device, StartSequenceCapture, offsets.size(), SequenceList(offsets).Get(),
                   frames_.Handle()),
              1);
    // Having no interrupt connected is also the state before the sequence gets going, so the wait
    // ends only after the connection has been seen once and is gone again.
    EXPECT_TRUE(Eventually([&] { return started && !InterruptIsConnected(); }));
    // Several more field times pass, in which a capture that was not stopped would add to `fresh`.
    // The callback refers to locals of this function and has to be removed before it returns.
    kdsim::Step(100 * kMillisecond);
    kdsim::OnField({});
    EXPECT_THAT(fresh, IsEmpty()) << "a field came after the last frame was announced";
    EXPECT_EQ(device.TakeError(), kOk);

    // Two more means the same kind of field in the very next frame, so a frame lost between two
    // buffers shows up as 4. This holds for one field a frame as well.
    EXPECT_EQ(firstFields.size(), offsets.size());
    for (size_t i = 1; i < firstFields.size(); ++i)
      EXPECT_EQ(firstFields[i], firstFields[i - 1] + 2);
    return firstFields;
  }

  // On the caller's thread.
  static Error Capture(const Device& device, const std::vector<uint32_t>& offsets) {
    // Returns only when the sequence has ended, so the error can be taken at once and the list may
    // be a temporary.
    CALL(device, CaptureSequence, offsets.size(), SequenceList(offsets).Get());
    return device.TakeError();
  }

  void StartEndless(const Device& device, bool signal) {
    ASSERT_EQ(StartEndlessSequence(device, signal, frames_.Handle()), 1);
    // With a signal, the first announcement proves that frames are coming. Without one no field
    // arrives, and the sequence is known to run once something waits for the interrupt.
    ASSERT_TRUE(signal ? frames_.Wait() : Eventually([] { return kdsim::InterruptWaiters() > 0; }));
  }

  Waitable frames_{Waitable::kSemaphore};
};

TEST_F(DxSequence, LosesNoFrameOverARingOfBuffers) {
  const Device device = Open(BoardType::Dx);
  device.HandBack([](AcquireDef& d) { SetWindow(d, 160, 24); });
  std::vector<uint32_t> offsets;
  // Each buffer takes 48 lines of 160 bytes, so the three lie end to end at 0, 7680 and 15360, and
  // a buffer is overwritten two frames after it was announced.
  for (int i = 0; i < 200; ++i) offsets.push_back(i % 3 * 160 * 48);
  for (const int videoMode : {3, 4}) {
    CALL(device, SelVideoMode, videoMode);
    Watch(device, offsets);
  }
}

// The starts lie closest where a field begins while the driver is still talking to the decoder.
TEST_F(DxSequence, EveryBufferIsWholeWheneverItStarts) {
  const Device device = Open(BoardType::Dx);
  for (const int fields : {2, 1}) {
    for (const int flags : {0, 1, 2, 3}) {
      device.HandBack([&](AcquireDef& d) {
        // A frame takes 2 * 4 * 128 = 0x400 bytes and fits between buffers that lie 0x1000 apart.
        // Small frames also keep the many combinations quick.
        SetWindow(d, 128, 4);
        d.fieldsPerFrame = fields;
        d.flags = flags;
      });
      for (const bool odd : {false, true}) {
        for (const int start : {0, 1000, 10000, 18000, 18300, 18600, 18900, 19200, 19500, 19800}) {
          SCOPED_TRACE(Message() << fields << " fields, flags " << flags << ", " << start
                                 << " us into an " << (odd ? "odd" : "even") << " field");
          StepToFieldBegin(odd);
          kdsim::Step(start * kMicrosecond);
          // Field numbers are odd for odd fields. With one field a frame, bit 0 of the flags
          // chooses which; with two, flag 1 begins with the even field and flag 2 with the odd
          // one, while 0 and 3 leave the order open.
          const bool oddFirst = Watch(device, {0x2000, 0, 0x1000}).at(0) % 2;
          if (fields == 1) {
            EXPECT_EQ(oddFirst, flags % 2 == 1);
          } else if (flags == 1 || flags == 2) {
            EXPECT_EQ(oddFirst, flags == 2);
          }
        }
      }
    }
  }
}

// As the guide for hosts gives it: a definition of the sequence's own, then the snap's set back.
TEST_F(DxSequence, ADefinitionOfItsOwnGivesFramesInSnapOrder) {
  constexpr int kWidth = 768;
  constexpr uint32_t kFrameSize = 2 * 288 * kWidth;
  const std::vector<uint32_t> offsets{0x100000, 0, 0x80000};
  const Device device = Open(BoardType::Dx);
  AcquireDef snap{};
  CALL(device, GetAcquireDef, &snap);
  AcquireDef sequence = snap;
  sequence.y[KD_ODD] = sequence.y[KD_EVEN] = 0;
  sequence.target[KD_ODD] = 0;
  sequence.target[KD_EVEN] = sequence.width[KD_ODD];
  CALL(device, SetAcquireDef, &sequence);
  ASSERT_EQ(CALL(device, StartSequenceCapture, offsets.size(), SequenceList(offsets).Get(),
                 frames_.Handle()),
            1);
  // One wait for each buffer. The snap's definition is set back only after the last of them.
  for (size_t frame = 0; frame < offsets.size(); ++frame) ASSERT_TRUE(frames_.Wait()) << frame;
  CALL(device, SetAcquireDef, &snap);
  ASSERT_EQ(device.TakeError(), kOk);

  // Each buffer holds the last two fields that went into it, the even one in its first line.
  const uint32_t memory = device->accessPhysical[KD_ACCESS_CAPTURE];
  const std::vector<kdsim::CapturedField> fields = kdsim::CapturedFields();
  std::optional<uint32_t> previousFrame;
  for (const uint32_t offset : offsets) {
    SCOPED_TRACE(Message() << "buffer at " << offset);
    std::array<std::optional<kdsim::CapturedField>, 2> last;
    for (const kdsim::CapturedField& field : fields) {
      // The subtraction is unsigned, so an address below the buffer wraps to a huge number and a
      // single comparison covers both ends. Later fields replace earlier ones, which leaves the
      // last of each kind.
      if (field.address - memory - offset < kFrameSize) last[field.odd] = field;
    }
    ASSERT_TRUE(last[0] && last[1]);
    EXPECT_EQ(last[1]->frame, last[0]->frame);
    // The buffers are visited in list order and not by address, so each has to hold the frame
    // right after the previous one.
    if (previousFrame) {
      EXPECT_EQ(last[0]->frame, *previousFrame + 1);
    }
    previousFrame = last[0]->frame;
    for (const kdsim::CapturedField& field : {*last[0], *last[1]}) {
      const uint8_t* row = device.CaptureBuffer() + offset + field.odd * kWidth;
      EXPECT_TRUE(ShowsField({row, 1, 1, kWidth, 288, 2 * kWidth}, field, AsGrey));
    }
  }

  ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
  EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), 1}, AsGrey));
}

TEST_F(DxSequence, ProgramsTheBuffersInListOrderAndRestoresTheInterrupt) {
  const Device device = Open(BoardType::Dx);
  // The host's own mask and selected interrupt are set first, so that the end of the test can tell
  // whether the sequence has put them back.
  CALL(device, SetIntrMask, KD_INTR_ODD_END);
  CALL(device, SelIntr, 1);
  kdsim::StartTrace();
  ASSERT_EQ(Capture(device, {0x10000, 0x100000, 0x80000}), kOk);

  std::vector<std::pair<uint32_t, uint32_t>> writes, expected;
  for (const kdsim::RegisterWrite& write : kdsim::RegisterWrites()) {
    // Below 0x18 lie the start addresses of both fields, from kEvenEnd on the end addresses. The
    // values are taken relative to the capture memory, so they compare directly with the offsets
    // in the list.
    if (write.offset < 0x18 || write.offset >= kEvenEnd) {
      writes.emplace_back(write.offset, write.value - device->accessPhysical[KD_ACCESS_CAPTURE]);
    }
  }
  // Each buffer takes eight writes: for either field the end address, then three equal start
  // addresses. The end is that of the last dword, 442368 - 4 = 442364, and the even field lies one
  // line of 768 bytes further down at both ends.
  for (const uint32_t buffer : {0x10000, 0x100000, 0x80000}) {
    expected.emplace_back(kEvenEnd, buffer + 768 + 442364);
    for (const int plane : {0, 4, 8}) expected.emplace_back(kEvenStart + plane, buffer + 768);
    expected.emplace_back(kOddEnd, buffer + 442364);
    for (const int plane : {0, 4, 8}) expected.emplace_back(kOddStart + plane, buffer);
  }
  // The continuous snap programs one set before them.
  ASSERT_EQ(writes.size(), 8 + expected.size());
  EXPECT_THAT(std::vector(writes.begin() + 8, writes.end()), ElementsAreArray(expected));

  EXPECT_THAT(TracedWritesTo(kInterruptRegister), Contains(0x600));
  EXPECT_EQ(kdsim::Inspect().Register(kInterruptRegister) & 0x700, 0x200U);
  EXPECT_EQ(CALL(device, SelIntr, KD_QUERY), 1);
  EXPECT_EQ(CaptureBits(), 0U);
  EXPECT_EQ(CALL(device, GetDeviceInfo, 14, 0, 0), 0);
  // The definition keeps the first buffer of the list as its target after the sequence has ended.
  EXPECT_THAT(device.Definition().target, ElementsAre(0x10000, 0x10000, 0, 0));
}

TEST_F(DxSequence, KeepsTheDistanceBetweenSeparateFields) {
  const Device device = Open(BoardType::Dx);
  // The fields lie one behind the other here instead of line by line. A sequence replaces the
  // 0x1000 by the offset of each buffer but has to keep the distance of half a frame between the
  // two targets.
  device.HandBack([](AcquireDef& d) {
    d.target[0] = 0x1000;
    d.target[1] = 0x1000 + kDefaultFrameSize / 2;
    d.lineStep[0] = d.lineStep[1] = 1;
    d.y[0] = 0;
  });
  constexpr uint32_t kLast = kMemorySize - kDefaultFrameSize;
  ASSERT_EQ(Capture(device, {0, kLast}), kOk);
  const std::vector<kdsim::CapturedField> fields = kdsim::CapturedFields();
  // The last two fields captured are those of the second buffer, which ends with the memory.
  for (const kdsim::CapturedField& field : {fields.end()[-2], fields.end()[-1]}) {
    const uint8_t* pixels = device.CaptureBuffer() + kLast + field.odd * kDefaultFrameSize / 2;
    EXPECT_TRUE(ShowsField({pixels, 1, 1, 768, 288}, field, AsGrey));
  }
}

TEST_F(DxSequence, FillsTheMemoryToItsLastByteButNoFurther) {
  const Device device = Open(BoardType::Dx);
  constexpr uint32_t kLast = kMemorySize - kDefaultFrameSize;
  Watch(device, {kLast, 0, kLast});
  EXPECT_EQ(kdsim::Inspect().Register(kEvenEnd),
            device->accessPhysical[KD_ACCESS_CAPTURE] + kMemorySize - 4);
  Watch(device, {kLast});

  kdsim::StartTrace();
  // These are one byte too far, the end of the memory, and values for which offset plus frame size
  // no longer fits 32 bits: 0U - kDefaultFrameSize would add up to exactly 0 and look small. The
  // bad offset is also tried as the second entry, since the whole list has to be checked before
  // the start.
  for (const uint32_t offset : {kLast + 1, kMemorySize, 0x80000000, 0U - kDefaultFrameSize, ~0U}) {
    EXPECT_EQ(Capture(device, {offset}).code, 20) << offset;
    EXPECT_EQ(CALL(device, StartSequenceCapture, 2, SequenceList({0, offset}).Get(), nullptr), -1);
    EXPECT_EQ(device.TakeError().code, 20) << offset;
  }
  // A missing list is an error only if the count says that there is something in it. A sequence of
  // no buffers succeeds, writes no register and announces nothing.
  EXPECT_EQ(CALL(device, StartSequenceCapture, 1, nullptr, nullptr), -1);
  EXPECT_EQ(device.TakeError().code, 20);
  EXPECT_EQ(Capture(device, {}), kOk);
  EXPECT_EQ(CALL(device, StartSequenceCapture, 0, nullptr, frames_.Handle()), 1);
  EXPECT_THAT(kdsim::RegisterWrites(), IsEmpty());
  EXPECT_FALSE(frames_.Poll());
}

// The bridge begins a field at the dword that holds its start address. A sequence whose field
// would begin elsewhere in any buffer is refused before it starts, as a snap is.
TEST_F(DxSequence, RefusesABufferWhoseFieldCannotBeginOnADword) {
  constexpr int kGrey = 0;
  constexpr int kTwoBytes = 0x2000;
  const Device device = Open(BoardType::Dx);
  struct Case {
    const char* what;
    int colorMode;
    uint16_t width;
    std::vector<uint32_t> offsets;
    int element;  // whose field is off: element 0 goes one line down
    uint32_t byte;
  };
  // 766 is 4 * 191 + 2, so a field one line down begins off a dword even in a buffer at 0. In the
  // other cases the width is fine and the offset is off. The byte in the error is offset plus
  // width, counted from the start of the capture memory.
  const Case cases[] = {
      {"lines of 766 bytes", kGrey, 766, {0}, 0, 766},
      {"a later buffer two bytes off", kGrey, 768, {0, 0x80002}, 0, 0x80002 + 768},
      {"the third buffer a byte off", kGrey, 768, {0x1000, 0x80000, 0x40001}, 0, 0x40001 + 768},
  };
  uint8_t* const memory = device.CaptureBuffer();
  const Bytes zeros(kMemorySize);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CALL(device, SelColorMode, c.colorMode);
    device.HandBack([&](AcquireDef& d) { SetWindow(d, c.width, 288); });
    ASSERT_EQ(device.TakeError(), kOk);
    const Error refused{20, "acquire field" + std::to_string(c.element) + " lines begin at byte " +
                                std::to_string(c.byte) +
                                "!, not on a dword: change the width or the offset"};
    // The memory is cleared before the refusals and compared after 100 ms, so a field that arrived
    // in spite of the error would be found by its bytes as well as by the counter.
    std::memset(memory, 0, kMemorySize);
    const uint32_t fields = kdsim::Inspect().counters.fieldsCaptured;
    kdsim::StartTrace();
    EXPECT_EQ(Capture(device, c.offsets), refused);
    EXPECT_EQ(CALL(device, StartSequenceCapture, c.offsets.size(), SequenceList(c.offsets).Get(),
                   frames_.Handle()),
              -1);
    EXPECT_EQ(device.TakeError(), refused);
    kdsim::Step(100 * kMillisecond);
    EXPECT_THAT(kdsim::RegisterWrites(), IsEmpty());
    EXPECT_EQ(kdsim::Inspect().counters.fieldsCaptured, fields);
    EXPECT_EQ(std::memcmp(memory, zeros.data(), kMemorySize), 0);
    EXPECT_FALSE(frames_.Poll());
  }

  // The snap that starts the sequence checks lines of two bytes a pixel, though the sequence
  // counts a byte a pixel.
  CALL(device, SelColorMode, kTwoBytes);
  // 766 pixels of two bytes make lines of 1532 = 4 * 383 bytes, so the check that refused this
  // width in grey passes here.
  device.HandBack([](AcquireDef& d) { SetWindow(d, 766, 288); });
  EXPECT_EQ(Capture(device, {0}), kOk);

  // Lines of whole dwords, in buffers that begin on them.
  CALL(device, SelColorMode, kGrey);
  device.HandBack([](AcquireDef& d) { SetWindow(d, 764, 288); });
  Watch(device, {0x80000, 0x1000, 0x100000});
}

// The sequence starts with a snap of its definition, placed in its first buffer. What that snap
// refuses in any buffer, the sequence refuses before anything starts; what it takes, the sequence
// takes, though it puts element 1 in the bridge's odd field.
TEST_F(DxSequence, RefusesExactlyTheFieldsThatItsSnapRefuses) {
  const Device device = Open(BoardType::Dx);
  ASSERT_EQ(device.Run("SELVIDEOMODE 3"), kOk);
  ASSERT_EQ(device.Run("SELCOLORMODE 0"), kOk);
  const auto refusedAt = [](int element, uint32_t byte) {
    return Error{20, "acquire field" + std::to_string(element) + " lines begin at byte " +
                         std::to_string(byte) +
                         "!, not on a dword: change the width or the offset"};
  };
  struct Case {
    const char* what;
    uint16_t fieldsPerFrame;
    std::array<uint16_t, 2> y;       // by element
    std::array<uint32_t, 2> target;  // by element
    std::vector<uint32_t> offsets;
    Error error;
  };
  // Element 0 is the odd field. Its target 2 in a buffer at 0x1000 gives the refused byte 0x1002.
  // In the second case the same 2 stands in the element that is not captured and must not matter.
  const Case cases[] = {
      {"the odd field alone, two bytes into its buffer",
       1,
       {0, 0},
       {2, 0},
       {0x1000},
       refusedAt(KD_ODD, 0x1002)},
      {"the odd field alone, the other element two bytes off",
       1,
       {0, 0},
       {0, 2},
       {0x1000, 0x80000},
       kOk},
      {"both fields, the even one two bytes off",
       2,
       {1, 0},
       {0, 2},
       {0x1000, 0x80000},
       refusedAt(KD_EVEN, 0x1002)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(device.HandBack([&](AcquireDef& d) {
      SetWindow(d, 768, 288);
      d.fieldsPerFrame = c.fieldsPerFrame;
      // With one field a frame this takes the odd field alone.
      d.flags = 1;
      for (const int element : {KD_ODD, KD_EVEN}) {
        d.y[element] = c.y[element];
        d.target[element] = c.target[element];
      }
    }),
              kOk);
    if (c.error == kOk) {
      Watch(device, c.offsets);
      continue;
    }
    // A sequence that runs leaves its first buffer in the definition, so an unchanged target shows
    // that a refused one stopped before that.
    const AcquireDef stored = device.Definition();
    const uint32_t fields = kdsim::Inspect().counters.fieldsCaptured;
    kdsim::StartTrace();
    EXPECT_EQ(Capture(device, c.offsets), c.error);
    EXPECT_EQ(CALL(device, StartSequenceCapture, c.offsets.size(), SequenceList(c.offsets).Get(),
                   frames_.Handle()),
              -1);
    EXPECT_EQ(device.TakeError(), c.error);
    kdsim::Step(100 * kMillisecond);
    EXPECT_THAT(kdsim::RegisterWrites(), IsEmpty());
    EXPECT_EQ(kdsim::Inspect().counters.fieldsCaptured, fields);
    EXPECT_FALSE(frames_.Poll());
    EXPECT_THAT(device.Definition().target, ElementsAreArray(stored.target));
  }
}

// A sequence starts as a snap does, so a capture buffer that the display mode code moves off a
// dword takes none, whatever the offsets in it, and the error names the buffer, also where the
// lines would begin off a dword of it. One on a dword takes its frames where they begin.
TEST_F(DxSequence, RefusesACaptureBufferOffADword) {
  const Device device = Open(BoardType::Dx, {"SETFRAMEBUFFEROFFSET 0x401"});
  device.HandBack([](AcquireDef& d) { SetWindow(d, 768, 288); });
  constexpr uint8_t kUntouched = 0xA5;
  constexpr int kAhead = 4;
  // The comparison begins four bytes ahead of the buffer, because a start address rounded down to
  // its dword would write there. It reaches to the end of the memory.
  uint8_t* const memory = device.CaptureBuffer() - kAhead;
  const std::vector<uint8_t> untouched(kMemorySize - 0x401 + kAhead, kUntouched);
  // 0x401 + 3 = 0x404 would lie on a dword, and yet it is refused: the start of the capture buffer
  // decides, not the sum.
  for (const uint32_t offset : {0U, 0x1000U, 0x80002U, 3U}) {
    SCOPED_TRACE(offset);
    std::memset(memory, kUntouched, untouched.size());
    const uint32_t fields = kdsim::Inspect().counters.fieldsCaptured;
    EXPECT_EQ(Capture(device, {offset}),
              (Error{33, "CaptureSequence - misaligned capture buffer"}));
    kdsim::Step(100 * kMillisecond);
    EXPECT_EQ(kdsim::Inspect().counters.fieldsCaptured, fields);
    EXPECT_EQ(std::memcmp(memory, untouched.data(), untouched.size()), 0);
  }
}

TEST_F(DxSequence, TakesItsFramesInACaptureBufferMovedByDwords) {
  const Device device = Open(BoardType::Dx, {"SETFRAMEBUFFEROFFSET 0x404"});
  device.HandBack([](AcquireDef& d) { SetWindow(d, 768, 288); });
  constexpr uint8_t kUntouched = 0xA5;
  uint8_t* const ahead = device.CaptureBuffer() - 4;
  // A marker right ahead of the buffer shows whether any frame was placed too low.
  std::memset(ahead, kUntouched, 4);
  Watch(device, {0, 0x80000, 0x1000});
  EXPECT_THAT(std::vector<uint8_t>(ahead, ahead + 4), Each(kUntouched));
}

// The frame size counts one byte per pixel, so the end address cuts a wider format short: for the
// even field one line of that size beyond the buffer.
TEST_F(DxSequence, NoFormatWritesMoreThanALineBeyondItsBuffer) {
  constexpr uint32_t kWidth = 128;
  constexpr uint32_t kSize = 2 * 16 * kWidth;
  const Device device = Open(BoardType::Dx);
  device.HandBack([](AcquireDef& d) { SetWindow(d, kWidth, 16); });
  uint8_t* memory = device.CaptureBuffer();
  for (int format = 0; format <= 6; ++format) {
    SCOPED_TRACE(format);
    CALL(device, SelColorMode, 0x2000 | format);
    // A frame counts as 2 * 16 * 128 = 4096 bytes. Formats 0 to 2 may write one line of 128 bytes
    // more, so the last offset they accept lies that much lower, and four bytes beyond it is
    // refused.
    const uint32_t reach = format <= 2 ? kSize + kWidth : kSize;
    const uint32_t last = kMemorySize - reach;
    EXPECT_EQ(Capture(device, {0, last + 4}).code, 20);

    std::memset(memory, 0, kMemorySize);
    StepToFieldBegin(false);
    EXPECT_EQ(Capture(device, {0, last}), kOk);
    EXPECT_NE(memory[0], 0);
    EXPECT_NE(memory[last], 0);
    // All that lies between the reach of the first buffer and the start of the last one has to be
    // untouched.
    const Bytes zeros(last - reach);
    EXPECT_EQ(std::memcmp(memory + reach, zeros.data(), zeros.size()), 0);
  }
}

TEST_F(DxSequence, EndsWhenItCannotRun) {
  const Device device = Open(BoardType::Dx);
  CALL(device, SetIntrMask, KD_INTR_EVEN_END);
  // However the sequence fails, the host's mask has to be back, the capture bits cleared and the
  // interrupt disconnected. It is called after each failure, so no case starts with leftovers of
  // the one before.
  const auto expectAtRest = [&] {
    EXPECT_EQ(CALL(device, SetIntrMask, KD_QUERY), KD_INTR_EVEN_END);
    EXPECT_EQ(CALL(device, GetDeviceInfo, 14, 0, 0), 0);
    EXPECT_EQ(CaptureBits(), 0U);
    EXPECT_FALSE(InterruptIsConnected());
  };

  kdsim::SetFaults({.noInterrupt = true});
  EXPECT_EQ(Capture(device, {0, 0}), (Error{300, "init interrupt not possible, isrid == 0"}));
  expectAtRest();
  kdsim::SetFaults({});

  CALL(device, SelColorMode, 0x2007);
  EXPECT_EQ(Capture(device, {0}), (Error{20, "Snap()sc - illegal video format"}));
  expectAtRest();
  // After a failed continuous snap, the sequence's own does nothing and says nothing.
  device.Run("CONTINOUSSNAP");
  EXPECT_EQ(Capture(device, {0}), (Error{34, "CaptureSequence - capture timeout"}));
  expectAtRest();

  CALL(device, SelColorMode, 0);
  // Wherever among these allocations the start fails, it answers -1 and leaves the board at rest.
  for (uint32_t n = 1; n <= 3; ++n) {
    FailAllocations(n);
    EXPECT_EQ(CALL(device, StartSequenceCapture, 1, SequenceList({0}).Get(), nullptr), -1) << n;
    expectAtRest();
  }
}

TEST_F(DxSequence, TheNextOneMayStartRightAfterTheLastFrame) {
  const Device device = Open(BoardType::Dx);
  for (int round = 0; round < 10; ++round) {
    // The last announcement may come before the sequence has finished tidying up, so the next
    // start can meet one that is still ending and has to succeed all the same.
    ASSERT_EQ(CALL(device, StartSequenceCapture, 1, SequenceList({0}).Get(), frames_.Handle()), 1);
    ASSERT_TRUE(frames_.Wait());
  }
  EXPECT_EQ(Capture(device, {0}), kOk);
  EXPECT_FALSE(InterruptIsConnected());
  EXPECT_FALSE(frames_.Poll());
}

// Once the last frame is out, the capture bits are the host's again.
TEST_F(DxSequence, LeavesAloneASnapThatFollowsItsLastFrame) {
  const Device device = Open(BoardType::Dx);
  // A lambda that becomes a plain function pointer cannot capture, so the original handler is kept
  // in a static.
  static KdWaitForIntrHandler wait;
  wait = KD_CALL(device.Handle(), WaitForIntr);
  const KdWaitForIntrHandler snapAfterLastWait = [](DeviceHandle* handle, uint16_t a, uint16_t b) {
    const uint32_t result = wait(handle, a, b);
    KD_CALL(handle, ContinousSnap)(handle);
    return result;
  };
  // The sequence waits through this slot, so a continuous snap is started after each of its waits,
  // the last one included. Clearing the capture bits after that would stop the host's snap.
  device->slots[KD_SLOT_WaitForIntr] = reinterpret_cast<KdHandler>(snapAfterLastWait);
  EXPECT_EQ(Capture(device, {0}), kOk);
  EXPECT_EQ(CaptureBits(), 3U);
}

// With true, frames arrive and are announced; with false, no field comes and the sequence is
// caught in its first wait. Both have to end in the same way.
class DxRunningSequence : public DxSequence, public WithParamInterface<bool> {};

TEST_P(DxRunningSequence, EndsWhenTheBoardIsClosed) {
  Device device = Open(BoardType::Dx);
  StartEndless(device, GetParam());
  device.Close();
  // No one may still be waiting for an interrupt once Close has returned.
  EXPECT_EQ(kdsim::InterruptWaiters(), 0);
  if (!GetParam()) {
    EXPECT_FALSE(frames_.Poll());
  }
  // Lets fields arrive again for a while, so that anything left of the sequence gets its chance to
  // act on the closed board.
  kdsim::SetFaults({});
  kdsim::Step(100 * kMillisecond);
}

TEST_P(DxRunningSequence, EndsWithItsOwnHandleOnly) {
  const Device device = Open(BoardType::Dx);
  CALL(device, SetIntrMask, KD_INTR_ODD_END);
  CALL(device, SelIntr, 1);
  Device starter = device.Duplicate();
  Device bystander = device.Duplicate();
  // The sequence belongs to the duplicate that started it: closing the other duplicate must leave
  // it capturing, and closing this one must end it while the first handle stays open.
  StartEndless(starter, GetParam());
  bystander.Close();
  EXPECT_EQ(CaptureBits(), 3U);

  starter.Close();
  EXPECT_EQ(CaptureBits(), 0U);
  // The interrupt stays connected because the host selected it through the first handle, and the
  // mask is the host's 0x200 again.
  EXPECT_TRUE(InterruptIsConnected());
  EXPECT_EQ(kdsim::Inspect().Register(kInterruptRegister) & 0x700, 0x200U);

  while (frames_.Poll()) continue;
  kdsim::SetFaults({});
  kdsim::OnField({});
  kdsim::Step(100 * kMillisecond);
  // Watch takes the end of a sequence from the interrupt being disconnected. With the host's
  // interrupt still selected, it would wait in vain.
  CALL(device, SelIntr, 0);
  Watch(device, {0, 0x80000});
}

TEST_P(DxRunningSequence, EndsWhenTheDriverIsUnloaded) {
  Device device = Open(BoardType::Dx);
  StartEndless(device, GetParam());
  // The handle is abandoned and not closed, so it is the unloading that has to end the sequence
  // and its wait.
  device.Abandon();
  TheDriver().Unload();
  EXPECT_EQ(kdsim::InterruptWaiters(), 0);
}

INSTANTIATE_TEST_SUITE_P(, DxRunningSequence, Bool(),
                         [](const auto& test) { return test.param ? "Signal" : "NoSignal"; });

}  // namespace
}  // namespace kdtest
