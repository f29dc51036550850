// The video decoder ("DMSD"): input, standard, analog values and the two status bytes.
// dmsd_scaler.h has its crop window and scaler.
#pragma once

#include <array>
#include <cstdint>

#include "driver/dx/dmsd_registers.h"
#include "driver/dx/setting.h"
#include "driver/framework/bridge/registers.h"

namespace kd {

// On a scale of 0 to 255.
enum AnalogValue : unsigned {
  kLumaBrightness,
  kChromaGainRef,
  kHueControl,
  kChromaSaturation,
  kLumaContrast,
  kAnalogValueCount,
};

enum class VideoStandard { Ntsc, Pal, Secam, Monochrome60, Monochrome50 };
enum class SourceMode { Composite, LumaChroma, LumaOnly };

enum StatusBytes : unsigned { kFirstStatus = 1, kSecondStatus = 2, kBothStatusBytes = 3 };

constexpr size_t kDmsdCoefficients = 4;

struct DmsdState {
  Setting cropX, cropY, cropWidth, cropHeight;
  Setting outputWidth, outputHeight, outputFormat;
  Setting secam, fieldRate, noiseReduction, sourceMode, input;
  Setting scaleFactor1, scaleFactor2;
  std::array<Setting, kDmsdCoefficients> coefficients;
  std::array<Setting, kAnalogValueCount> analog;
};

struct DmsdHandle {
  RegisterObject* registers;
  DmsdState state{};
};

// Probes the decoder. DmsdNotFound when only the bus's pull-ups answer.
Status CreateDmsd(Owned<DmsdHandle>& decoder, RegisterObject& registers);
// Starts the decoder's clock outputs, which the bridge needs before it leaves its reset.
Status DmsdSetDefaultModes(DmsdHandle& decoder);
Status DmsdInit(DmsdHandle& decoder);

// 0 when the register has no shadow.
uint8_t DmsdReadRegister(DmsdHandle& decoder, uint8_t reg);
Status DmsdWriteRegister(DmsdHandle& decoder, uint8_t reg, uint8_t value);
Status DmsdUpdateBits(DmsdHandle& decoder, dmsd::Bits bits, uint32_t value);

// `input` is 0 to 2.
Status DmsdSelectInput(DmsdHandle& decoder, int32_t input);
// Also sets the standard's analog defaults and crop window.
Status DmsdSetStandard(DmsdHandle& decoder, VideoStandard standard);
Status DmsdSetSourceMode(DmsdHandle& decoder, SourceMode mode);
Status DmsdSetRegister16Mode(DmsdHandle& decoder, uint32_t mode);
// The clamp comes later in the line while the board's offset stage is on.
Status DmsdSetClampPreset(DmsdHandle& decoder, bool offsetStageOn);

Status DmsdSetAnalogValue(DmsdHandle& decoder, AnalogValue which, int32_t value);
inline int32_t DmsdGetAnalogValue(const DmsdHandle& decoder, AnalogValue which) {
  return decoder.state.analog[which].Value();
}

// With both bytes, the second is the high one. A byte that cannot be read is 0.
uint16_t DmsdReadStatus(DmsdHandle& decoder, StatusBytes which);

}  // namespace kd
