/*
 * Turns crop, size, format and filter settings into writes to the decoder's registers 32 to 48.
 * Numbers are passed with their register writes to a Setting in the decoder's state, which later
 * calls consult: the output size reads the format back from there, and the scale factors are
 * compared with what it holds. Registers 36, 40 and 43 pack the top bits of several numbers beside
 * filter bits, so those fields are changed under a mask. Sizes and modes are checked before the
 * first write.
 */
#include "driver/dx/dmsd_scaler.h"

#include <algorithm>

#include "driver/dx/hw_i2c.h"
#include "driver/framework/base/arithmetic.h"

namespace kd {
namespace {

constexpr int32_t kMinCropStart = 3;
// A crop start has nine bits, a low byte and one bit in a shared register, so 511 is the largest
// that fits.
constexpr int32_t kMaxCropStart = 511;
constexpr uint16_t kLastHorizontalMode = 7;
constexpr uint16_t kLastVerticalMode = 3;
constexpr uint32_t kLastScalerFilter = 3;

// Splits the value at bit 8. A crop width of 720 is 0x2D0: register 34 gets 0xD0, and the
// remaining 2 belongs under mask 0x0C of register 36, in place 0x08. After a failed low byte the
// shared register is left alone.
Status ProgramNumber(DmsdHandle& decoder, Setting& setting, dmsd::SplitNumber place,
                     int32_t value) {
  return setting.Program(value, [&] {
    const Status status = DmsdWriteRegister(decoder, place.lowByte, LowByte(value));
    return Failed(status) ? status : DmsdUpdateBits(decoder, place.rest, value >> 8);
  });
}

// The setting is given the whole value although only its low byte is sent, so a caller with a
// ninth bit has to send that itself.
Status ProgramLowByte(DmsdHandle& decoder, Setting& setting, uint8_t reg, int32_t value) {
  return setting.Program(value, [&] { return DmsdWriteRegister(decoder, reg, LowByte(value)); });
}

// A format other than the three named ones gets the YUV code.
uint32_t OutputCodeOf(ColorFormat format) {
  enum { kRgb16, kYuv, kRgb32, kGrey };
  if (format == ColorFormat::Rgb16) return kRgb16;
  if (format == ColorFormat::Rgb32) return kRgb32;
  return format == ColorFormat::Grey ? kGrey : kYuv;
}

// The vertical field's top bit is the adaptive bit. Vertical modes go no higher than 3, which is
// 0x60 in place, so bypass and manual both switch the adaptive prefilter off.
Status SetPrefilterModes(DmsdHandle& decoder, uint32_t horizontal, uint32_t vertical) {
  return FirstFailure({DmsdUpdateBits(decoder, dmsd::kVerticalPrefilter, vertical),
                       DmsdUpdateBits(decoder, dmsd::kHorizontalPrefilter, horizontal)});
}

}  // namespace

Status DmsdSetCropStart(DmsdHandle& decoder, int32_t x, int32_t y) {
  const auto clamped = [](int32_t value) {
    return std::clamp(value, kMinCropStart, kMaxCropStart);
  };
  DmsdState& state = decoder.state;
  const Status status = ProgramNumber(decoder, state.cropX, dmsd::kCropX, clamped(x));
  return Failed(status) ? status : ProgramNumber(decoder, state.cropY, dmsd::kCropY, clamped(y));
}

Status DmsdSetCropSize(DmsdHandle& decoder, int32_t width, int32_t height) {
  if (!FitsDmsdSize(width) || !FitsDmsdSize(height)) return Status::CaptureWindowTooBig;
  DmsdState& state = decoder.state;
  const Status status = ProgramNumber(decoder, state.cropWidth, dmsd::kCropWidth, width);
  if (Failed(status)) return status;
  return ProgramNumber(decoder, state.cropHeight, dmsd::kCropHeight, height);
}

Status DmsdSetOutputFormat(DmsdHandle& decoder, ColorFormat format) {
  if (!GetColorFormat(format)) return Status::IllegalVideoFormat;
  return decoder.state.outputFormat.Program(static_cast<int32_t>(format), [&] {
    // The grey bit also lies within kInputLut's mask in register 48, so the later of the two
    // writes decides it.
    return FirstFailure({DmsdUpdateBits(decoder, dmsd::kOutputFormat, OutputCodeOf(format)),
                         DmsdUpdateBits(decoder, dmsd::kGreyOutput, format == ColorFormat::Grey)});
  });
}

Status DmsdSetOutputSize(DmsdHandle& decoder, int32_t width, int32_t height) {
  // Cut short, the lines would be shorter than the bridge's program is laid out for.
  DmsdState& state = decoder.state;
  // A grey line of 768 pixels is programmed as 384 pairs. The limit is tested after halving, so a
  // grey line may have up to 2047 pixels.
  if (state.outputFormat.Value() == static_cast<int32_t>(ColorFormat::Grey)) width /= 2;
  if (!FitsDmsdSize(width) || !FitsDmsdSize(height)) return Status::CaptureWindowTooBig;
  return FirstFailure({ProgramNumber(decoder, state.outputWidth, dmsd::kOutputWidth, width),
                       ProgramNumber(decoder, state.outputHeight, dmsd::kOutputHeight, height)});
}

Status DmsdSetPrefilter(DmsdHandle& decoder, uint32_t type, uint16_t horizontal,
                        uint16_t vertical) {
  enum Type { kBypass, kAdaptive, kManual, kOptionOff, kOptionOn };
  constexpr uint32_t kHorizontalBypass = 4;
  switch (type) {
    case kBypass:
      return SetPrefilterModes(decoder, kHorizontalBypass, 0);
    // Only the one bit is set; the horizontal mode stays as it was.
    case kAdaptive:
      return DmsdUpdateBits(decoder, dmsd::kAdaptivePrefilter, 1);
    case kManual:
      if (horizontal > kLastHorizontalMode) return Status::IllegalHorizontalMode;
      if (vertical > kLastVerticalMode) return Status::IllegalVerticalFilterMode;
      return SetPrefilterModes(decoder, horizontal, vertical);
    case kOptionOff:
    case kOptionOn:
      return DmsdUpdateBits(decoder, dmsd::kPrefilterOption, type == kOptionOn);
    default:
      return Status::IllegalFilterSelection;
  }
}

Status DmsdSetFilterSwitch(DmsdHandle& decoder, uint32_t which, bool on) {
  if (which >= std::size(dmsd::kFilterSwitches)) return Status::IllegalLutMode;
  return DmsdUpdateBits(decoder, dmsd::kFilterSwitches[which], !on);
}

Status DmsdSetScaleFactors(DmsdHandle& decoder, int32_t factor1, int32_t factor2) {
  DmsdState& state = decoder.state;
  if (state.scaleFactor1.Holds(factor1) && state.scaleFactor2.Holds(factor2)) return Status::Ok;

  // The ninth bits of both share a register and go in one transfer.
  const dmsd::Bits top1 = dmsd::kScaleFactor1.rest;
  const dmsd::Bits top2 = dmsd::kScaleFactor2.rest;
  // With factors 300 and 256, the low bytes are 0x2C and 0x00, and register 43 gets 0x10 | 0x04
  // under the joint mask 0x14. All three steps run even if an earlier one fails.
  const Status status = FirstFailure({
      ProgramLowByte(decoder, state.scaleFactor1, dmsd::kScaleFactor1.lowByte, factor1),
      ProgramLowByte(decoder, state.scaleFactor2, dmsd::kScaleFactor2.lowByte, factor2),
      UpdateI2cBits(*decoder.registers, kDmsdDevice, top1.reg,
                    top1.InPlace(factor1 >> 8) | top2.InPlace(factor2 >> 8), top1.mask | top2.mask),
  });
  // The settings were given whole factors before the ninth bits went out. Unless they are emptied
  // after a failure, the test at the top could skip a retry with the same factors.
  if (Failed(status)) state.scaleFactor1 = state.scaleFactor2 = {};
  return status;
}

Status DmsdSetScalerFilter(DmsdHandle& decoder, uint32_t filter, bool flag) {
  if (filter > kLastScalerFilter) return Status::IllegalOutputFieldMode;
  return FirstFailure({DmsdUpdateBits(decoder, dmsd::kScalerFilterFlag, flag),
                       DmsdUpdateBits(decoder, dmsd::kScalerFilter, filter)});
}

Status DmsdSetCoefficients(DmsdHandle& decoder,
                           const std::array<int32_t, kDmsdCoefficients>& coefficients) {
  Status status = Status::Ok;
  // A failure does not end the loop: the remaining coefficients are still tried, and the first
  // failure is the one returned. They fill registers 44 to 47, right below the option bits of 48.
  for (size_t i = 0; i < coefficients.size(); ++i) {
    status = FirstFailure({status, ProgramLowByte(decoder, decoder.state.coefficients[i],
                                                  dmsd::kFirstCoefficient + i, coefficients[i])});
  }
  return status;
}

}  // namespace kd
