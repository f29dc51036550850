/*
 * Converts the host's gain and offset into DAC codes and writes them. Each of the two has a
 * channel that switches its stage and one for its level. The conversion yields 0 to 255, or 256
 * for off, and the setters divide that down to the DAC's six bits.
 */
#include "driver/dx/octal_dac.h"

#include "driver/dx/hw_i2c.h"
#include "driver/framework/base/arithmetic.h"

namespace kd {
namespace {

enum Channel : uint8_t { kOffsetStage = 4, kGainStage = 5, kOffsetLevel = 6, kGainLevel = 7 };

constexpr uint8_t kWriteCommand = 0xF0;  // plus the channel
constexpr uint16_t kFullScale = 255;
constexpr uint16_t kMaxCode = 63;
// One above full scale, so it cannot be mistaken for a level.
constexpr uint16_t kOff = 256;
// A value of 0..255 keeps its six highest bits.
constexpr uint16_t kValuesPerCode = (kFullScale + 1) / (kMaxCode + 1);

constexpr uint16_t kHalfGain = 1024;
constexpr uint16_t kUnitGain = 2048;
constexpr uint16_t kMaxValue = 4095;

// Four neighbouring values share a code: 128 to 131 all become 32. The setting holds the code, not
// the value.
Status OctalDacWrite(OctalDac& dac, Channel channel, uint16_t value) {
  if (value > kFullScale) return Status::IllegalDacValue;
  const uint8_t code = value / kValuesPerCode;
  return dac.codes[channel].Program(code, [&] {
    return WriteI2cRegister(*dac.registers, kOctalDacDevice, kWriteCommand + channel, code);
  });
}

// Switching off leaves the level channel untouched. Switching on drives the stage channel to code
// 63 before the level is set.
Status SetStage(OctalDac& dac, Channel stage, Channel level, uint16_t value) {
  if (value == kOff) return OctalDacWrite(dac, stage, 0);
  return FirstFailure({OctalDacWrite(dac, stage, kFullScale), OctalDacWrite(dac, level, value)});
}

uint16_t ClampGain(DeviceHandle& handle, uint16_t gain) {
  constexpr uint16_t kSteps[] = {kHalfGain, kUnitGain, kMaxValue};
  // Gains 0, 1 and 2 are shorthand for 0.5, 1.0 and the maximum, so this has to come before the
  // test for gains that are too low.
  if (gain < std::size(kSteps)) return kSteps[gain];
  if (gain < kHalfGain) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument, "gain %d too low, set to 0.5", gain);
  } else if (gain > kMaxValue) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument, "gain %d too high, set to 2.0", gain);
  }
  return std::clamp(gain, kHalfGain, kMaxValue);
}

}  // namespace

Status CreateOctalDac(Owned<OctalDac>& dac, RegisterObject& registers) {
  Owned<OctalDac> created = Make<OctalDac>(&registers);
  if (!created) return Status::OutOfMemory;
  // The probe is an ordinary write, and `dac` is assigned only if it succeeds.
  const Status status = WriteI2cRegister(registers, kOctalDacDevice, 0, 0);
  if (!Failed(status)) dac = std::move(created);
  return status;
}

uint16_t GainToDacCode(DeviceHandle& handle, uint16_t gain) {
  if (gain == kStageOff) return kOff;
  // A curve fitted to the amplifier's control voltage.
  const double x = ClampGain(handle, gain) / double{kUnitGain} - 0.5;
  const double code = (-227.395481 - 78.4333857 * x) * x / (-7.7431135 * x - 1) + 3;
  return MulDivClamp(TruncateToInt(code), kFullScale, kMaxCode);
}

uint16_t OffsetToDacCode(DeviceHandle& handle, uint16_t offset) {
  if (offset == kStageOff) return kOff;
  if (offset > kMaxValue) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument, "offset %d too high", offset);
  }
  // An offset that is too high is reported but still applied as 4095, which gives 255. Unlike
  // gains, small offsets have no special meaning: 819 gives 51 and 0 gives 0.
  return MulDivClamp(std::min(offset, kMaxValue), kFullScale, kMaxValue);
}

Status SetGainDacDx(OctalDac& dac, uint16_t value) {
  return SetStage(dac, kGainStage, kGainLevel, value);
}

Status SetOffsetDacDx(OctalDac& dac, uint16_t value) {
  return SetStage(dac, kOffsetStage, kOffsetLevel, value);
}

}  // namespace kd
