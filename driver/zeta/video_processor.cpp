/*
 * Writes the video processor's settings to its registers over the chip layer and reads its
 * identity over I2C. Each function first asks MsvpOf for the chip, which a board may lack; the
 * setters then skip the write, while SetAnalogValue reports an error. MsvpInit loads a block of
 * starting values, and the later calls change single switches or controls within registers, so it
 * has to come before them or it would undo what they set in that block.
 */
#include "driver/zeta/video_processor.h"

#include "driver/chips/i2c.h"
#include "driver/chips/msvp.h"
#include "driver/digitizer/device_info.h"
#include "driver/digitizer/snap.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/framework/device/device_info.h"

namespace kd {
namespace {

// A register holds two switches above a six-bit control.
constexpr ChipField UpperSwitch(uint16_t reg) { return RegisterBits(reg, 0x80); }
constexpr ChipField LowerSwitch(uint16_t reg) { return RegisterBits(reg, 0x40); }
constexpr ChipField Control(uint16_t reg) { return RegisterBits(reg, 0x3F); }

constexpr ChipField kLumaChromaSwitches[] = {UpperSwitch(119), LowerSwitch(119)};
constexpr ChipField kFirstInput = UpperSwitch(136);
constexpr ChipField kInputEnable = UpperSwitch(128);
constexpr ChipField kOffAfterInit = LowerSwitch(134);

// Where the bits of a norm code go, in the order of writing.
struct NormBit {
  ChipField field;
  unsigned bit;
};
// For example, 312 is 256 + 32 + 16 + 8, so the fields listed with bits 4, 8 and 3 get 1 and those
// with bits 2, 1 and 0 get 0.
constexpr NormBit kNormBits[] = {{UpperSwitch(122), 4}, {LowerSwitch(132), 8},
                                 {LowerSwitch(124), 3}, {LowerSwitch(125), 2},
                                 {UpperSwitch(124), 1}, {LowerSwitch(122), 0}};
constexpr uint16_t kPalCode = 36;
constexpr uint16_t kNtscCode = 312;
constexpr uint16_t kMonochromeCode = 44;

void MsvpWriteBits(DeviceHandle& handle, ChipField field, uint16_t value) {
  if (ChipObject* msvp = MsvpOf(handle)) WriteChip(handle, *msvp, field, value);
}

void WriteNormCode(DeviceHandle& handle, uint16_t code) {
  for (const auto& [field, bit] : kNormBits) MsvpWriteBits(handle, field, Bit(code, bit));
}

}  // namespace

void MsvpInit(DeviceHandle& handle) {
  ChipObject* msvp = MsvpOf(handle);
  if (!msvp) return;
  uint16_t values[] = {3, 32, 224, 0, 0, 0, 192, 192, 127, 160, 76, 41, 224, 225, 226, 224, 7, 160};
  // The 18 values fill the registers from kMsvpFirstRegister on, so the value at index n is the
  // start value of number n in SetAnalogValue, up to 17.
  msvp->operations->write(handle, *msvp, {WholeRegister(kMsvpFirstRegister), values});
  MsvpWriteBits(handle, kOffAfterInit, 0);
  MsvpWriteBits(handle, WholeRegister(0), 0);
}

void MsvpSetNorm(DeviceHandle& handle, Norm norm) {
  if (norm == Norm::Pal) WriteNormCode(handle, kPalCode);
  if (norm == Norm::Ntsc) WriteNormCode(handle, kNtscCode);
  if (norm == Norm::Monochrome) WriteNormCode(handle, kMonochromeCode);
  // The registers keep the previous norm.
  if (norm == Norm::Secam)
    SetErrorIfNone(handle, ErrorCode::IllegalArgument, "SECAM not supported");
}

void MsvpSetInputMode(DeviceHandle& handle, bool lumaChroma) {
  for (const ChipField field : kLumaChromaSwitches) MsvpWriteBits(handle, field, lumaChroma);
}

void MsvpSelectInput(DeviceHandle& handle, bool first) {
  MsvpWriteBits(handle, kFirstInput, first);
  MsvpWriteBits(handle, kInputEnable, 1);
}

int32_t ReadMsvpIdentity(DeviceHandle& handle, uint32_t value) {
  if (!MsvpOf(handle)) return kNoSuchItem;
  uint8_t bytes[2] = {};
  const Status status = I2cReadBlock(RegistersOf(handle), kMsvpDevice, bytes);
  ReportFailure(handle, status, "GetDeviceInfo(..,%d,$%04x,$%08lx)", kItemStatus, kMsvpIdentity,
                static_cast<unsigned long>(value));
  // The low byte comes first: 0x34, 0x12 gives 0x1234. A good result lies in 0 to 65535 and cannot
  // be mistaken for -1.
  return Failed(status) ? kNoSuchItem : bytes[0] | bytes[1] << 8;
}

uint16_t SetAnalogValue(DeviceHandle& handle, uint16_t number, int16_t value) {
  constexpr uint16_t kLastNumber = 17;
  constexpr uint16_t kSaturation = 15;
  constexpr uint16_t kSaturationOfOtherBoards = 20;
  constexpr int kScale = 4;

  ChipObject* msvp = MsvpOf(handle);
  if (!msvp) {
    SetErrorFmt(handle, ErrorCode::OutOfRange, "SetAnalogValue(,%d,%d) * no MSVP", number, value);
    return 0;
  }
  // This must come before the range check, which would refuse 20. Later messages therefore show
  // 15.
  if (number == kSaturationOfOtherBoards) number = kSaturation;
  if (number == 0 || number > kLastNumber) {
    SetErrorFmt(handle, ErrorCode::OutOfRange, "SetAnalogValue(,%d!,%d)", number, value);
    return 0;
  }
  const ChipField control = Control(kMsvpFirstRegister + number);
  // Read before the write, so that the caller gets the old setting. Six bits hold 0 to 63, so the
  // result is 0 to 252 in steps of 4: setting 130 stores 32, which reads back as 128.
  const uint16_t previous = ReadChip(handle, *msvp, control) * kScale;
  if (value >= 0 && value <= UINT8_MAX) {
    // Lives until the end of the block and so spans the write.
    const CapturePause pause(handle);
    MsvpWriteBits(handle, control, value / kScale);
  } else if (value != KD_QUERY) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument, "SetAnalogValue(,%d,%d!)", number, value);
  }
  return previous;
}

}  // namespace kd
