// Opening a DX board, its I2C master, and what it says about itself.
#include "tests/driver/dx/dx_test.h"

namespace kdtest {
namespace {

using namespace ::testing;

using DxBringUp = DriverTest;
using DxI2c = DriverTest;

TEST_F(DxBringUp, ResetsTheBridgeAndLoadsTheDecoder) {
  const Driver& driver = Start(BoardType::Dx);
  // The trace has to start between Start and Open, because the reset and the register list are
  // sent while Open runs.
  kdsim::StartTrace();
  const Device device = driver.Open();
  ASSERT_EQ(device.TakeError(), kOk);

  EXPECT_THAT(TracedWritesTo(kCaptureRegister),
              ElementsAre(0x80C0, 0x8000, 0x8040, 0x80C0, 0x8FF0, 0x8FF0));
  // Only writes to the capture register count here. The check above does not stop the test when it
  // fails, so at() below throws if one of the first five writes is missing.
  std::vector<kdsim::Nanoseconds> times;
  for (const kdsim::RegisterWrite& write : kdsim::RegisterWrites()) {
    if (write.offset == kCaptureRegister) times.push_back(write.time);
  }
  std::vector<uint64_t> pauses;
  // Six writes have five gaps, and this looks at the first four; the gap between the two equal
  // last writes is left open. The division drops fractions, so 40.9 ms counts as 40.
  for (size_t i = 1; i < 5; ++i)
    pauses.push_back((times.at(i) - times[i - 1]) / kdsim::kMillisecond);
  EXPECT_THAT(pauses, ElementsAre(40, 250, 250, AllOf(Ge(250), Le(252))));

  // The position in the list is the register number: entry 14 is 0x38 and entry 15 is 0x10, the
  // same two values that go out once ahead of the list.
  const Bytes list = {0x4C, 0x30, 0x00, 0xE8, 0xB6, 0xF4, 0x2E, 0x00, 0x7F, 0x7F, 0x80, 0x80, 0x40,
                      0x04, 0x38, 0x10, 0x00, 0x59, 0x40, 0x40, 0x34, 0x0C, 0xFB, 0xD4, 0xEC, 0x80,
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x80, 0x80, 0x03, 0x8A, 0xF0, 0xF0,
                      0x15, 0x00, 0x16, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAF};
  // 0x41 is the decoder's write address 0x40 with the I2C read bit set, so the first message is a
  // read and its second byte is the answer. The decoder and the DAC are each addressed before the
  // list follows.
  Messages expected = {
      {0x41, kdsim::kDecoderIdentity}, ToDecoder(14, 0x38), ToDecoder(15, 0x10), {0x48, 0, 0}};
  for (size_t reg = 0; reg < list.size(); ++reg) expected.push_back(ToDecoder(reg, list[reg]));
  // The analog defaults, then the crop size of the default definition.
  expected.insert(expected.end(), {ToDecoder(25, 128), ToDecoder(17, 89), ToDecoder(7, 0),
                                   ToDecoder(18, 64), ToDecoder(19, 64), ToDecoder(34, 0),
                                   ToDecoder(36, 0x8E), ToDecoder(38, 0x20), ToDecoder(40, 0x04)});
  Messages sent = TracedMessages();
  // The byte read holds whichever field was running at that moment, so the bit is cleared before
  // the comparison with the fixed identity.
  sent.at(0).at(1) &= ~2;  // the field bit
  EXPECT_EQ(sent, expected);
}

TEST_F(DxBringUp, StartsWithItsDefaults) {
  const Device device = Open(BoardType::Dx);
  EXPECT_EQ(kdsim::LastOpenRequest().deviceType, 0x60);
  EXPECT_STREQ(device->block->deviceName, "TessrDX");
  EXPECT_EQ(CALL(device, SelColorMode, KD_QUERY), 0);
  EXPECT_EQ(CALL(device, SelInput, KD_QUERY), 1);
  EXPECT_EQ(CALL(device, SelVideoMode, KD_QUERY), 0);
  EXPECT_EQ(CALL(device, SelInputLUT, KD_QUERY), 1);
  EXPECT_EQ(CALL(device, SetGain, 1, KD_QUERY), 2048);
  EXPECT_EQ(CALL(device, SetOffset, 3, KD_QUERY), 2048);

  // The definition is compared as 48 plain words, so each word not named in `expected` has to be
  // 0. AcquireDef must not be larger than this array, because the handler fills it through the
  // cast pointer.
  std::array<uint16_t, 48> words{};
  CALL(device, GetAcquireDef, reinterpret_cast<AcquireDef*>(words.data()));
  std::array<uint16_t, 48> expected{1, 1, 1, 0, 1, 0, 0, 2};
  expected[28] = expected[29] = 768;
  expected[36] = expected[37] = 288;
  expected[44] = 1;
  EXPECT_EQ(words, expected);

  const std::tuple<const char*, const char*, int32_t> params[] = {
      {"Input", "Max", 3},         {"Gain", "Min", 1536},         {"Gain", "Max", 8192},
      {"Offset", "Max", 4096},     {"Chroma", "Default", 89},     {"Saturation", "Default", 128},
      {"Video", "Mode", 0x60033E}, {"Analog", "Values", 0x3E0000}};
  for (const auto& [name, subName, wanted] : params) {
    int32_t value = 0;
    EXPECT_EQ(CALL(device, GetBoardParam, name, subName, 0, &value), 1);
    EXPECT_EQ(value, wanted) << name << '.' << subName;
  }

  // The cast gives each slot a signature with the handle alone, which is enough as long as the
  // slot does nothing but report error 50.
  for (const int slot : {8, 9, 27, 28, 50, 52, 57, 58, 76, 81, 87, 88, 99, 100, 109, 113, 130}) {
    reinterpret_cast<KdCloseBoardHandler>(device->slots[slot])(device.Handle());
    EXPECT_EQ(device.TakeError(), Error{50}) << "slot " << slot;
  }
}

TEST_F(DxBringUp, AbortsWithoutItsChips) {
  // A single failed transfer has to fail kAttempts times in a row, since the driver repeats a
  // transfer and a smaller count would let the bring-up succeed.
  const std::pair<kdsim::Faults, Error> cases[] = {
      {{.blankDecoder = true}, {0x8000 | 15, "LibInit - DMSD not found"}},
      {{.noDecoder = true}, {0x8000 | 51, "LibInit - i2c read timeout"}},
      {{.noOctalDac = true}, {0x8000 | 51, "LibInit - i2c write timeout"}},
      // Within the decoder's register list.
      {{.failTransfer = 20, .failCount = kAttempts}, {0x8000 | 51, "LibInit - i2c write timeout"}},
  };
  for (const auto& [faults, error] : cases) {
    const Driver& driver = Start(BoardType::Dx);
    // The faults are set after Start and before Open, as the chips are first addressed while the
    // board is being opened.
    kdsim::SetFaults(faults);
    const Device device = driver.Open();
    EXPECT_EQ(device.OpenResult(), error.code & KD_ERROR_CODE_MASK);
    EXPECT_EQ(device.TakeError(), error);
    EXPECT_EQ(device.Run("SINGLESNAP 1"), Error{50});
    // This is checked while `device` still exists, so the failed opening itself has to give
    // everything back and cannot leave that to the destructor.
    EXPECT_TRUE(kdsim::Outstanding() == kdsim::HandedOut{});
  }
}

TEST_F(DxBringUp, RefusesHardwareCommandsBeforeInitBoard) {
  const Driver& driver = Start(BoardType::Dx);
  for (const char* line :
       {"SELINPUT 2", "SELVIDEOMODE 3", "SETGAIN 0 1", "SETOFFSET 0 1", "SETANALOGVALUE 17 0",
        "SELINPUTLUT 0", "WRITELUTLIN 0", "LOADTIMINGRAM", "SETSCALERMODE 2 0 1", "SELCOLORMODE 8",
        "SINGLESNAP 1", "CONTINOUSSNAP", "ABORTSNAP 0 0", "READREGISTERWORD 0x4005",
        "WRITEREGISTERWORD 0x4005 0", "GETDEVICEINFO 10 0 0", "GETDEVICEINFO 141 0 0"}) {
    // Each line gets an opening of its own, so a refusal cannot come from the line before it. Any
    // code but 0 will do.
    EXPECT_NE(driver.Open({line}).OpenResult(), 0) << line;
  }
}

TEST_F(DxBringUp, AnswersDeviceInformation) {
  const Device device = Open(BoardType::Dx);
  const auto info = [&](uint16_t item, uint16_t sub = 0, uint32_t value = 0) {
    return CALL(device, GetDeviceInfo, item, sub, value);
  };
  // Item 1 answers with the address of a string in its 32-bit result.
  EXPECT_STREQ(reinterpret_cast<const char*>(info(1)), "PCIDX");
  for (const int item : {0, 3, 6, 9, 12, 21, 30, 41, 122, 126, 143, 221, 241}) {
    EXPECT_EQ(info(item), -1) << item;
  }
  EXPECT_EQ(info(121, 0), 0);
  EXPECT_EQ(info(132), kdsim::kQueryValue);
  const int32_t tick = info(133);
  EXPECT_EQ(tick, static_cast<int32_t>(kdsim::Now() / kdsim::kMillisecond));

  kdsim::SetCamera(0, kdsim::Camera::Hz60);
  kdsim::Step(40 * kdsim::kMillisecond);
  // Item 2 leaves decoder register 13 at 0x06, and item 10 in the loop below has to put it back to
  // 0x04. Bit 1 is masked because it follows the running field.
  EXPECT_EQ(info(2) & ~2, 0x2000 | kdsim::kDecoderIdentity);
  EXPECT_EQ(Decoder(13), 0x06);
  for (const bool odd : {false, true}) {
    StepToFieldBegin(odd);
    EXPECT_EQ(info(10), odd);
    EXPECT_EQ(Decoder(13), 0x04);
  }

  EXPECT_THAT((std::array{info(11), info(14)}), ElementsAre(0, 0));
  CALL(device, ContinousSnap);
  EXPECT_THAT((std::array{info(11), info(14)}), ElementsAre(3, 1));
  StepToFieldBegin(false);
  info(123, 5);
  // One snapshot supplies both registers, so the answers below are compared with values of the
  // same moment. The 5 given to item 123 shows up as 5 << 8 = 0x500, and item 125 clears those
  // bits again.
  const kdsim::BoardState state = kdsim::Inspect();
  const int32_t interrupts = state.Register(kInterruptRegister);
  const int32_t capture = state.Register(kCaptureRegister);
  EXPECT_EQ(interrupts & 0x700, 0x500);
  EXPECT_EQ(info(124), interrupts);
  EXPECT_EQ(info(141, kCaptureRegister), capture);
  // The low halves of both registers are packed into one result: interrupt bits 0x500 arrive as
  // 0x05000000, above the 16 capture bits.
  EXPECT_EQ(info(2, 1), interrupts << 16 | (capture & 0xFFFF));
  info(125);
  EXPECT_EQ(info(124) & 0x700, 0);
  info(142, 0x44, 0x128);
  EXPECT_EQ(kdsim::Inspect().Register(0x44), 0x128U);
  EXPECT_EQ(device.TakeError(), kOk);
}

TEST_F(DxI2c, RegisterWordsGoThroughTheShadow) {
  const Device device = Open(BoardType::Dx);
  kdsim::StartTrace();
  // The shadow answers this read without a transfer, while subaddress 0xFF goes to the chip
  // itself.
  EXPECT_EQ(CALL(device, ReadRegisterWord, 0x4005), 0xF4);
  EXPECT_THAT(TracedMessages(), IsEmpty());
  EXPECT_EQ(CALL(device, ReadRegisterWord, 0x40FF) & ~2, kdsim::kDecoderIdentity);

  // The high byte is the chip address and the low byte the register. 0x414F goes out to 0x40,
  // register 0x4F = 79, and of the value 0x1234 only 0x34 is sent.
  EXPECT_THAT(Sent(device, "WRITEREGISTERWORD 0x414F 0x1234"), ElementsAre(ToDecoder(79, 0x34)));
  EXPECT_EQ(CALL(device, ReadRegisterWord, 0x404F), 0x34);
  EXPECT_THAT(Sent(device, "WRITEREGISTERWORD 0x4810 0x3F"), ElementsAre(Bytes{0x48, 0x10, 0x3F}));
  // The DAC write to subaddress 0x10 must not turn up in the decoder's shadow of register 0x10.
  EXPECT_EQ(CALL(device, ReadRegisterWord, 0x4010), 0);

  // The decoder's shadow ends at register 79. A write beyond it, or to another chip, is still sent
  // but reports that it could not be remembered; a read there has nothing to answer with.
  const Error noShadow{51, "WriteRegisterWord - ill i2c shadow address"};
  EXPECT_THAT(Sent(device, "WRITEREGISTERWORD 0x4050 1", noShadow), ElementsAre(ToDecoder(80, 1)));
  EXPECT_THAT(Sent(device, "WRITEREGISTERWORD 0xA0F0 1", noShadow), SizeIs(1));
  EXPECT_EQ(device.Run("READREGISTERWORD 0x4050"),
            (Error{51, "ReadRegisterWord - ill i2c shadow address"}));
  EXPECT_THAT(Sent(device, "READREGISTERWORD 0x4801",
                   {51, "ReadRegisterWord - i2c read sub address not zero"}),
              IsEmpty());
}

TEST_F(DxI2c, MakesFiveAttemptsOfTenMilliseconds) {
  const Device device = Open(BoardType::Dx);
  for (const bool hanging : {false, true}) {
    const auto fail = [&](uint32_t count) {
      kdsim::SetFaults({.failTransfer = 1, .failCount = count, .failByHanging = hanging});
    };
    // Four failures and a fifth attempt that succeeds: five transfers and no error. A refused
    // transfer is followed by one write to the control register, a hanging one by none.
    fail(kAttempts - 1);
    EXPECT_THAT(Sent(device, "WRITEREGISTERWORD 0x401A 7"), SizeIs(kAttempts));
    EXPECT_THAT(TracedWritesTo(kI2cControlRegister), SizeIs(hanging ? 0 : kAttempts - 1));

    fail(kdsim::kForever);
    const kdsim::Nanoseconds start = kdsim::Now();
    EXPECT_THAT(
        Sent(device, "WRITEREGISTERWORD 0x401A 8", {51, "WriteRegisterWord - i2c write timeout"}),
        SizeIs(kAttempts));
    // Five hanging attempts of 10 ms make 50 ms, while refused ones end early and take about 2 ms
    // in all. The clock counts nanoseconds, hence the 1e6.
    EXPECT_NEAR((kdsim::Now() - start) / 1e6, hanging ? 50 : 2, 1.5);
    // The write of 8 never arrived, so the shadow still has to hold the 7 from before. The fault
    // lasts forever and so also hits the read that follows.
    EXPECT_EQ(CALL(device, ReadRegisterWord, 0x401A), 7);
    EXPECT_THAT(
        Sent(device, "READREGISTERWORD 0x40FF", {51, "ReadRegisterWord - i2c read timeout"}),
        SizeIs(kAttempts));
  }
}

}  // namespace
}  // namespace kdtest
