// The model refuses what real hardware would refuse. The drivers' tests rely on that.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "driver/framework/base/osport.h"
#include "standins/osport32/machine.h"

extern "C" {
uint32_t KD_STDCALL osReadRegister32(uintptr_t address);
void KD_STDCALL osWriteRegister32(uintptr_t address, uint32_t value);
void KD_STDCALL osReadWriteRegister32(uintptr_t address, uint32_t value);
}

namespace kdsim {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr uint32_t kBus = 1;
constexpr uint32_t kSlot = 4;

constexpr uint32_t kEvenStart = 0x00;
constexpr uint32_t kEvenMode = 0x30;
constexpr uint32_t kCapture = 0x40;
constexpr uint32_t kInterrupt = 0x48;
constexpr uint32_t kI2cControl = 0x60;
constexpr uint32_t kI2cDirect = 0x64;
// Holds the address of the last dword that may be written, not the one after it: an end of target_
// + 200 lets 204 bytes through.
constexpr uint32_t kEvenEnd = 0x8C;

constexpr uint32_t kSingleEven = 0x0004;
constexpr uint32_t kEvenFifoOverrun = 0x0100;
constexpr uint32_t kEvenAddressOverrun = 0x0400;
constexpr uint32_t kRunning = 0x80C0;
constexpr uint32_t kFieldBegin = 4;

constexpr uint32_t kWidth = 128;
constexpr uint32_t kLines = 20;
constexpr uint32_t kFieldBytes = kWidth * kLines;

class Model : public testing::Test {
 protected:
  void SwitchOn(BoardType type) {
    Install({.boards = {{.type = type}}, .freeRunning = false});
    // Dword 4 of the configuration space is the first base address. The window is 592 bytes long,
    // so offset 592 is the first that no bridge answers. The mapping stays open, which is why the
    // misuse test still counts one.
    void* mapping = osMapPhysical(osGetContext(), Inspect().pciConfig[4], 592, 0);
    window_ = reinterpret_cast<uintptr_t>(osGetLinearAddress(osGetContext(), mapping));
  }
  uint32_t Read(uint32_t offset) const { return osReadRegister32(window_ + offset); }
  void Write(uint32_t offset, uint32_t value) const { osWriteRegister32(window_ + offset, value); }

  // Bit-bangs the bytes, and returns whether the last one was acknowledged.
  bool Send(std::initializer_list<int> bytes) const {
    return Send(bytes, [&](uint32_t control) { Write(kI2cControl, control); });
  }
  // The same, with `setLines(control)` for each change of the lines.
  template <typename SetLines>
  bool Send(std::initializer_list<int> bytes, SetLines setLines) const {
    const auto lines = [&](bool clock, bool data) { setLines(2 | clock << 3 | data << 2); };
    bool acknowledged = false;
    // The data line falls while the clock is high, which is the I2C start. Both lines must be high
    // before it, as the stop below leaves them.
    lines(true, false);
    for (int byte : bytes) {
      for (int bit = 8; bit >= 0; --bit) {
        // Appending a 1 makes nine bits, sent from the highest down. The ninth leaves the data
        // line high so that the chip can pull it low: 0xA0 becomes 0x141, which is 1, 0, 1, 0, 0,
        // 0, 0, 0 and the released 1.
        const bool data = (byte << 1 | 1) >> bit & 1;
        lines(false, data);
        lines(true, data);
        // Read after each bit while the clock is high, so the value that survives belongs to the
        // ninth clock of the last byte. A low line means acknowledged; an empty list gives false.
        acknowledged = !(Read(kI2cControl) & 0x400);
      }
    }
    lines(false, false);
    lines(true, false);
    lines(true, true);
    return acknowledged;
  }

  // Makes a DX ready to capture one small, unscaled grey field to the start of a new block.
  void* PrepareField(uint32_t blockSize) {
    SwitchOn(BoardType::Dx);
    uint32_t subAddress = 32;
    // Decoder registers 32 to 39, in order. The second 3 and the 21 are the first column and line
    // of the picture; with zeros there, a field begins that much earlier. Grey counts its output
    // in pairs, so 64 gives 128 pixels.
    for (uint32_t value : {3U, kWidth / 2, kWidth, 3U, 0U, kLines, kLines, 21U}) {
      Write(kI2cDirect, 0x01400000 | subAddress++ << 8 | value);
    }
    void* block = osAllocContigMemory(osGetContext(), blockSize, 0x400000);
    target_ = osGetPhysicalAddress(osGetContext(), block);
    // 6 sets memory access and bus mastering in the PCI command register. With 2 the registers
    // still answer, but no field reaches memory.
    osWritePciConfig(osGetContext(), kBus, kSlot, 1, 6);
    Write(kEvenMode, 0xEEEEEE01);
    Write(kEvenStart, target_);
    Write(kEvenEnd, target_ + kFieldBytes - 4);
    Write(kCapture, kRunning | kSingleEven);
    return block;
  }
  // Counts the bytes that are no longer zero, so it needs a block that starts out as zeros and a
  // crop without zero grey.
  size_t BytesWritten() const {
    const uint8_t* bytes = Memory(target_, kFieldBytes);
    return kFieldBytes - std::count(bytes, bytes + kFieldBytes, 0);
  }

  uintptr_t window_ = 0;
  uint32_t target_ = 0;
};

TEST_F(Model, OnlyAChipThatIsThereAndIdleAcknowledges) {
  SwitchOn(BoardType::ZetaNoMsvp);
  EXPECT_FALSE(Send({0x8A}));
  // The EEPROM takes this byte and is then busy storing it, so the write right behind it is
  // refused and cell 201 keeps 0xFF. After 30 ms it answers again.
  EXPECT_TRUE(Send({0xA0, 200, 0x5A}));
  EXPECT_FALSE(Send({0xA0, 201, 0x5B}));
  Step(30 * kMillisecond);
  EXPECT_TRUE(Send({0xA0}));
  EXPECT_EQ(Inspect().eeprom[200], 0x5A);
  EXPECT_EQ(Inspect().eeprom[201], 0xFF);

  SetFaults({.failTransfer = 2, .failCount = 2});
  for (bool expected : {true, false, false, true}) EXPECT_EQ(Send({0x30, 0, 0}), expected);
}

// The pair is no cheaper for the board: a read and a write, each at its own time.
TEST_F(Model, AReadThenAWriteInOneCallIsBothAccesses) {
  const auto send = [&](bool paired) {
    SwitchOn(BoardType::ZetaNoMsvp);
    StartTrace();
    const Nanoseconds start = Now();
    const bool acknowledged = Send({0xA0, 200, 0x5A}, [&](uint32_t control) {
      if (paired) {
        osReadWriteRegister32(window_ + kI2cControl, control);
      } else {
        Read(kI2cControl);
        Write(kI2cControl, control);
      }
    });
    const Nanoseconds spent = Now() - start;
    std::vector<Nanoseconds> writes;
    for (const RegisterWrite& write : RegisterWrites()) writes.push_back(write.time - start);
    osReadWriteRegister32(window_ + 592, 0);
    return std::tuple(acknowledged, spent, writes, Inspect().eeprom[200]);
  };
  const auto separate = send(false);
  const auto paired = send(true);
  EXPECT_EQ(paired, separate);
  // 3 bytes of 9 clocks, 2 line changes and a read each; a start, and a stop of 3 changes.
  constexpr Nanoseconds kAccesses = 2 * (3 * 9 * 2 + 1 + 3) + 3 * 9;
  // The 58 line changes cost a read and a write each, and 27 more reads fetch the acknowledge
  // line: 143 accesses at 500 ns, or 71,500 ns.
  EXPECT_EQ(std::get<1>(paired), kAccesses * 500);
  EXPECT_EQ(std::get<3>(paired), 0x5A);
  EXPECT_THAT(Violations(),
              ElementsAre(HasSubstr("no bridge answers"), HasSubstr("no bridge answers")));
}

TEST_F(Model, AnFpgaTakesOnlyItsOwnStream) {
  SwitchOn(BoardType::Zeta);
  // The damaged stream goes first, so the second pass also shows that a refused load does not
  // block the next. -1 matches no index.
  for (int wrongByte : {150, -1}) {
    Send({0x50, 0, 0x00});
    Send({0x50, 0, 0x03});
    // The stream runs 1, 38, 75 and so on. Byte 150 should be 196 and goes out as 197 in the first
    // pass.
    for (int i = 0; i < 300; ++i) Send({0x18, 0, (1 + 37 * i + i / 7 + (i == wrongByte)) & 0xFF});
    EXPECT_EQ(Inspect().lcaConfigured[0], wrongByte < 0);
  }
}

// The serial words as the manuals give them, so that the model cannot have learnt them from the
// driver.
TEST_F(Model, TheClockSynthesiserAndTheDacDecodeTheirSerialWords) {
  SwitchOn(BoardType::Zeta);
  const auto pins = [&](const char* states) {
    for (; *states; ++states) Send({0x60, 0, *states - '0'});
  };
  // g, Q, P and the oscillator's range for 14.75, 38 and 40 MHz.
  for (const auto [g, q, p, range] : {std::array{2, 33, 68, 3}, {1, 26, 69, 8}, {1, 34, 95, 8}}) {
    // For 14.75 MHz the parts are 0x1F, 0x100, 0x10400 and 0x60000, together 0x7051F. The 3 put
    // above them picks the register in which the word must turn up, so data is 0x67051F.
    const uint32_t word = (q - 2) | g << 7 | (p - 3) << 10 | range << 17;
    const uint32_t data = 3 << 21 | word;
    pins("131313131310202");
    // The lowest bit goes first, in four states of the two pins. The upper pin falls while the
    // lower one holds the opposite of the bit, and rises once it holds the bit itself: for a 1 the
    // lower pin runs 0, 0, 1, 1.
    for (int bit = 0; bit < 24; ++bit) pins(data >> bit & 1 ? "2013" : "3102");
    pins("313");
    EXPECT_EQ(Inspect().synthesiser[3], word) << q;
  }
  // The start sequence and one bit of the 24 load nothing, so the count stays at one for each
  // frequency above.
  pins("1313131313102023102");  // and no more
  EXPECT_EQ(Inspect().counters.synthesiserLoads, 3U);

  constexpr int kLoadStrobe = 0x40;  // of the port at 0x50
  const auto load = [&](const char* bits) {
    Send({0x50, 0, kLoadStrobe});
    for (; *bits; ++bits) Send({0x20, 0, *bits - '0'});
    Send({0x50, 0, 0});
  };
  // From the left, 010 is the channel, 1 the range and 10010110 the code, 150, which the range
  // doubles to 300.
  load("010110010110");  // 300 to channel 2: the range bit and half the code
  EXPECT_EQ(Inspect().dacWord.value, 0x596U);
  EXPECT_EQ(Inspect().dac[2].code, 150);
  EXPECT_TRUE(Inspect().dac[2].doubled);
  EXPECT_EQ(Inspect().dac[2].Level(), 300);
  load("111011111111");  // 255 to channel 7, single range
  EXPECT_EQ(Inspect().dac[7].Level(), 255);
  EXPECT_FALSE(Inspect().dac[7].doubled);
}

TEST_F(Model, AFieldGoesWhereTheRegistersPointAtItsFirstLine) {
  void* block = PrepareField(2 * kFieldBytes);
  // Start and end move to the second half when the field begins, and the start moves back in any
  // other phase. The field must still land whole in the second half, because the start counts at
  // the first line and not afterwards.
  OnField([&](const FieldEvent& event) {
    if (event.phase == FieldPhase::Begin) Write(kEvenEnd, target_ + 2 * kFieldBytes - 4);
    Write(kEvenStart, event.phase == FieldPhase::Begin ? target_ + kFieldBytes : target_);
  });
  Step(200 * kMillisecond);
  OnField({});

  ASSERT_EQ(CapturedFields().size(), 1U);
  EXPECT_EQ(BytesWritten(), 0U);
  const uint32_t frame = CapturedFields()[0].frame;
  const uint8_t* pixels = Memory(target_ + kFieldBytes, kFieldBytes);
  EXPECT_EQ(FrameMark(pixels, 1), frame);
  for (uint32_t i = 0; i < kFieldBytes; ++i) {
    ASSERT_EQ(pixels[i], Grey(Picture(1, i % kWidth, 2 * (i / kWidth), frame))) << i;
  }
  osFreeMemory(osGetContext(), block);
  EXPECT_THAT(Violations(), IsEmpty());
}

// The register keeps the low bits, but the bridge moves whole dwords.
TEST_F(Model, AFieldBeginsAtTheDwordThatHoldsItsStart) {
  void* block = PrepareField(kFieldBytes);
  Write(kEvenStart, target_ + 3);
  Step(200 * kMillisecond);

  EXPECT_EQ(Read(kEvenStart), target_ + 3);
  ASSERT_EQ(CapturedFields().size(), 1U);
  EXPECT_EQ(CapturedFields()[0].address, target_);
  const uint32_t frame = CapturedFields()[0].frame;
  const uint8_t* pixels = Memory(target_, kFieldBytes);
  for (uint32_t i = 0; i < kFieldBytes; ++i) {
    ASSERT_EQ(pixels[i], Grey(Picture(1, i % kWidth, 2 * (i / kWidth), frame))) << i;
  }
  osFreeMemory(osGetContext(), block);
  EXPECT_THAT(Violations(), IsEmpty());
}

TEST_F(Model, DmaNeedsBusMasteringAndStopsAtTheEndAddress) {
  void* block = PrepareField(kFieldBytes);
  osWritePciConfig(osGetContext(), kBus, kSlot, 1, 2);
  Step(200 * kMillisecond);
  EXPECT_EQ(BytesWritten(), 0U);

  osWritePciConfig(osGetContext(), kBus, kSlot, 1, 6);
  Write(kEvenEnd, target_ + 200);
  Write(kCapture, kRunning | kSingleEven);
  Step(200 * kMillisecond);
  EXPECT_EQ(BytesWritten(), 204U);
  EXPECT_TRUE(Read(kCapture) & kEvenAddressOverrun);
  osFreeMemory(osGetContext(), block);
}

// Not the DMA registers: they say only where a field goes and where it stops.
TEST_F(Model, TheDecoderAloneTellsWhatAPixelIsAndHowManyALineHas) {
  void* block = PrepareField(kFieldBytes);
  const auto setDecoder = [&](uint32_t reg, uint32_t value) {
    Write(kI2cDirect, 0x01400000 | reg << 8 | value);
  };
  // With the same mode word: half as many pixels of two bytes, each second one of the crop.
  setDecoder(32, 0);
  setDecoder(33, kWidth / 2);
  Step(200 * kMillisecond);
  ASSERT_EQ(CapturedFields().size(), 1U);
  EXPECT_EQ(CapturedFields()[0].width, static_cast<int>(kWidth / 2));
  const uint32_t frame = CapturedFields()[0].frame;
  const auto* pixels = reinterpret_cast<const uint16_t*>(Memory(target_, kFieldBytes));
  for (uint32_t i = 0; i < kFieldBytes / 2; ++i) {
    const uint32_t x = i % (kWidth / 2);
    ASSERT_EQ(pixels[i], Rgb555(Picture(1, 2 * x, 2 * (i / (kWidth / 2)), frame))) << i;
  }

  // A format that the bridge's mode word does not expect is lost.
  setDecoder(32, 2);
  // With this mode word, pixels of format 2 overrun the FIFO and the list keeps its one field.
  // That format needs 0x39393900, as the next test sets it.
  Write(kCapture, kRunning | kSingleEven);
  Step(200 * kMillisecond);
  EXPECT_EQ(CapturedFields().size(), 1U);
  EXPECT_TRUE(Read(kCapture) & kEvenFifoOverrun);
  osFreeMemory(osGetContext(), block);
}

// Every band of the picture, black columns left of it and a scaled crop, in each pixel format.
TEST_F(Model, AFieldHoldsThePictureInEveryFormat) {
  constexpr int kColumns = 720;
  constexpr int kCropWidth = 1000;
  constexpr int kRows = 300;
  constexpr uint32_t kBlockSize = 2 << 20;
  // Pairs a decoder format with a mode word that accepts it; pixel gives the value expected in the
  // main plane. Just the packed colour format uses the column: even pixels carry U in the high
  // byte, odd ones V.
  struct Format {
    uint32_t decoderFormat;
    uint32_t modeWord;
    int bytesPerPixel;
    int pixelsPerChroma;  // 0 when packed
    uint32_t (*pixel)(Rgb colour, int column);
  };
  const Format formats[] = {
      {0, 0xEEEEEE01, 2, 0, [](Rgb c, int) -> uint32_t { return Rgb555(c); }},
      {3, 0xEEEEEE01, 1, 0, [](Rgb c, int) -> uint32_t { return Grey(c); }},
      {2, 0x39393900, 4, 0, [](Rgb c, int) { return Rgb32(c); }},
      {1, 0xEEEEEE41, 2, 0,
       [](Rgb c, int x) -> uint32_t { return Grey(c) | (x % 2 ? ChromaV(c) : ChromaU(c)) << 8; }},
      {1, 0xAAAAFFC1, 1, 2, [](Rgb c, int) -> uint32_t { return Grey(c); }},
      {1, 0xAAAAFFC2, 1, 4, [](Rgb c, int) -> uint32_t { return Grey(c); }},
      {1, 0xAAAAFFC3, 1, 16, [](Rgb c, int) -> uint32_t { return Grey(c); }},
  };
  for (const Format& format : formats) {
    SCOPED_TRACE(format.modeWord);
    void* block = PrepareField(kBlockSize);
    const auto setDecoder = [&](uint32_t reg, uint32_t value) {
      Write(kI2cDirect, 0x01400000 | reg << 8 | value);
    };
    const int output = format.decoderFormat == 3 ? kColumns / 2 : kColumns;
    setDecoder(32, format.decoderFormat);
    setDecoder(33, output & 0xFF);
    setDecoder(34, kCropWidth & 0xFF);
    setDecoder(35, 0);
    // These sizes need more than eight bits, so their high bits share a register: 720 and 1000
    // give 2 and 3, together 14. The two 300s below give 5.
    setDecoder(36, output >> 8 | (kCropWidth >> 8) << 2);
    setDecoder(37, kRows & 0xFF);
    setDecoder(38, kRows & 0xFF);
    setDecoder(39, 0);
    setDecoder(40, kRows >> 8 | (kRows >> 8) << 2);
    const uint32_t planeBytes = kColumns * kRows * format.bytesPerPixel;
    const uint32_t chromaBytes = format.pixelsPerChroma ? planeBytes / format.pixelsPerChroma : 0;
    Write(kEvenMode, format.modeWord);
    Write(kEvenStart + 4, target_ + planeBytes);
    Write(kEvenStart + 8, target_ + planeBytes + chromaBytes);
    Write(kEvenEnd, target_ + kBlockSize - 4);
    Step(200 * kMillisecond);

    ASSERT_EQ(CapturedFields().size(), 1U);
    const uint32_t frame = CapturedFields()[0].frame;
    const uint8_t* bytes = Memory(target_, kBlockSize);
    const auto colour = [&](int i, int line) {
      // The crop starts before the picture, at column -3 and line -42. Scaling rounds down: i = 2
      // gives 2000 / 720 - 3 = -1, still left of the picture, and i = 3 gives 1.
      return Picture(1, i * kCropWidth / kColumns - 3, 2 * (line - 21), frame);
    };
    for (int line = 0; line < kRows; ++line) {
      for (int i = 0; i < kColumns; ++i) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, bytes + (line * kColumns + i) * format.bytesPerPixel,
                    format.bytesPerPixel);
        ASSERT_EQ(pixel, format.pixel(colour(i, line), i)) << i << ", " << line;
      }
      for (int i = 0; format.pixelsPerChroma && i < kColumns / format.pixelsPerChroma; ++i) {
        const Rgb c = colour(i * format.pixelsPerChroma, line);
        const uint32_t at = line * kColumns / format.pixelsPerChroma + i;
        ASSERT_EQ(bytes[planeBytes + at], ChromaU(c)) << i << ", " << line;
        ASSERT_EQ(bytes[planeBytes + chromaBytes + at], ChromaV(c)) << i << ", " << line;
      }
    }
    // The byte after the last plane, or after the pixels when packed, must still be zero.
    EXPECT_EQ(bytes[planeBytes + 2 * chromaBytes], 0);
    osFreeMemory(osGetContext(), block);
    EXPECT_THAT(Violations(), IsEmpty());
  }
}

TEST_F(Model, MisuseIsReportedAndNotCarriedOut) {
  // One byte short, so the field's last dword crosses the end of the block.
  void* block = PrepareField(kFieldBytes - 1);
  Step(200 * kMillisecond);
  Write(kCapture, kRunning | kSingleEven);
  // Half of a 20 ms field, so the capture is not over when the block is freed. The second free
  // then finds nothing open.
  Step(10 * kMillisecond);
  osFreeMemory(osGetContext(), block);
  osFreeMemory(osGetContext(), block);
  Write(592, 0);
  EXPECT_THAT(Violations(), ElementsAre(HasSubstr("outside the memory"), HasSubstr("still writing"),
                                        HasSubstr("not open"), HasSubstr("no bridge answers")));
  EXPECT_EQ(Outstanding(), HandedOut{.mappings = 1});
}

TEST_F(Model, AWaitJumpsToItsEventOrBlocksUntilDisconnected) {
  SwitchOn(BoardType::Dx);
  OsOpenParams params{.size = sizeof params, .deviceType = 0x60, .reserved = {}};
  _osSetKernelName(&params, "KDTESSARA");
  OsModule* module = osOpenModule(&params);
  const int32_t id = osConnectInterrupt(module, params.deviceType, kBus, kSlot);
  Write(kInterrupt, kFieldBegin << 8);
  EXPECT_EQ(osWaitInterrupt(module, id, 0, 0, 0), kFieldBegin);
  const Nanoseconds first = Now();
  // Gives up before the next field and returns 0. The next event still comes 20 ms after the
  // first, not 20 ms after this timeout.
  EXPECT_EQ(osWaitInterrupt(module, id, 0, 5, 0), 0U);
  EXPECT_EQ(osWaitInterrupt(module, id, kFieldBegin, 0, 0), kFieldBegin);
  EXPECT_EQ(Now() - first, 20 * kMillisecond);

  // Event 1 was not enabled, so the disconnect has to end this wait. The loop below lets the
  // thread block first; otherwise the disconnect could overtake it.
  std::thread waiter([&] { EXPECT_EQ(osWaitInterrupt(module, id, 1, 0, 0), 0U); });
  while (InterruptWaiters() == 0) std::this_thread::yield();
  osDisconnectInterrupt(module, id);
  waiter.join();
  EXPECT_EQ(Now() - first, 20 * kMillisecond);
}

}  // namespace
}  // namespace kdsim
