/*
 * Carries out the host's front-end commands on the decoder and the DAC. Gains and offsets are kept
 * per input in DxData; a change goes to the DAC at once when its input is live, and selecting an
 * input applies the pair kept for it. The current input and the video mode are in the handle's
 * block instead. Failures are reported through the handle, while the return value mostly carries
 * the previous setting.
 */
#include "driver/dx/front_end.h"

#include <cstdlib>
#include <optional>

#include "driver/dx/dx.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/device/per_input.h"

namespace kd {
namespace {

constexpr ErrorCode kIllegal = ErrorCode::IllegalArgument;

struct DxVideoMode {
  VideoStandard standard;
  SourceMode source;
};

// Modes 0, 3 and 9 give the same pair. Modes 7, 10 to 20 and everything from 30 on give no entry,
// which the caller turns into an error.
std::optional<DxVideoMode> FindVideoMode(uint16_t mode) {
  using enum VideoStandard;
  using enum SourceMode;
  constexpr std::pair<uint16_t, DxVideoMode> kDxVideoModeTable[] = {
      {0, {Pal, Composite}},    {1, {Monochrome50, LumaOnly}},  {2, {Monochrome60, LumaOnly}},
      {3, {Pal, Composite}},    {4, {Ntsc, Composite}},         {5, {Secam, Composite}},
      {6, {Pal, LumaChroma}},   {8, {Monochrome50, Composite}}, {9, {Pal, Composite}},
      {21, {Ntsc, LumaChroma}}, {22, {Secam, LumaChroma}},
  };
  for (const auto& [number, entry] : kDxVideoModeTable) {
    if (number == mode) return entry;
  }
  // The spare modes are accepted too.
  constexpr uint16_t kFirstSpareMode = 23;
  constexpr uint16_t kLastSpareMode = 29;
  if (mode >= kFirstSpareMode && mode <= kLastSpareMode) return DxVideoMode{Ntsc, Composite};
  return std::nullopt;
}

Status ApplyGain(DeviceHandle& handle, uint16_t gain) {
  return SetGainDacDx(DacOf(handle), GainToDacCode(handle, gain));
}

// The clamp preset depends on whether the offset stage is on, so it has to follow each change of
// the offset. It is left alone if the DAC could not be written.
Status ApplyOffset(DeviceHandle& handle, uint16_t offset) {
  const Status status = SetOffsetDacDx(DacOf(handle), OffsetToDacCode(handle, offset));
  return Failed(status) ? status : DmsdSetClampPreset(DmsdOf(handle), offset != kStageOff);
}

// Shared by gain and offset, which differ only in their array and in `apply`. The value is stored
// as the host gave it; conversion and clamping wait until it is applied. An input above 3 sets an
// error and is itself the return value.
uint16_t SetLevel(DeviceHandle& handle, const char* command, std::span<uint16_t> values,
                  decltype(ApplyGain) apply, uint16_t input, uint16_t value) {
  if (input > kDxInputs) {
    SetErrorFmt(handle, kIllegal, "%s(%d!,%d)", command, input, value);
    return input;
  }
  const StoredSetting stored = StorePerInput(handle, values, input, value);
  if (stored.isLive)
    ReportFailure(handle, apply(handle, value), "%s(%d,%d)", command, input, value);
  return stored.previous;
}

uint16_t SetGainDx(DeviceHandle& handle, uint16_t input, uint16_t gain) {
  return SetLevel(handle, "SetGain", DxOf(handle).gains, ApplyGain, input, gain);
}

uint16_t SetOffsetDx(DeviceHandle& handle, uint16_t input, uint16_t offset) {
  return SetLevel(handle, "SetOffset", DxOf(handle).offsets, ApplyOffset, input, offset);
}

// The input brings its own offset and gain along.
uint16_t SelInputDx(DeviceHandle& handle, uint16_t input) {
  const uint16_t previous = handle.block->currentInput;
  if (input == KD_QUERY) return previous;
  if (input > kDxInputs) {
    SetErrorFmt(handle, kIllegal, "SelInput(%d!)", input);
    return previous;
  }
  // Input 0 stands for input 1. The host counts from 1, the decoder and the level arrays from 0.
  if (input == 0) input = 1;
  Status status = DmsdSelectInput(DmsdOf(handle), input - 1);
  ReportFailure(handle, status, "SelInput(%d)i", input);
  if (!Failed(status)) handle.block->currentInput = input;

  const DxData& data = DxOf(handle);
  status = ApplyOffset(handle, data.offsets[input - 1]);
  if (!Failed(status)) status = ApplyGain(handle, data.gains[input - 1]);
  // The letters at the end of the message tell the steps apart: "i" for the decoder's input, "og"
  // for offset and gain.
  ReportFailure(handle, status, "SelInput(%d)og", input);
  return previous;
}

uint16_t SelVideoModeDx(DeviceHandle& handle, uint16_t mode) {
  const uint16_t previous = handle.block->videoMode;
  if (mode == KD_QUERY) return previous;
  if (mode == KD_REAPPLY) mode = previous;
  handle.block->videoMode = mode;

  if (const std::optional<DxVideoMode> entry = FindVideoMode(mode)) {
    // The standard brings its own analog defaults and crop window, so reapplying a mode also
    // replaces values set through SetAnalogValue.
    Status status = DmsdSetStandard(DmsdOf(handle), entry->standard);
    if (!Failed(status)) status = DmsdSetSourceMode(DmsdOf(handle), entry->source);
    ReportFailure(handle, status, "SelVideoMode(%d)", mode);
  } else {
    SetErrorFmt(handle, kIllegal, "SelVideoMode(%d!)", mode);
  }
  return previous;
}

// Numbers 17 to 21 are analog values in the order of kAnalogValues, so 18 is the brightness. 22
// reads a decoder register, 23 writes one and 24 sets the noise reduction. Any other number does
// nothing and returns 0.
uint16_t SetAnalogValueDx(DeviceHandle& handle, uint16_t number, int16_t value) {
  enum Number { kFirstAnalog = 17, kReadRegister = 22, kWriteRegister = 23, kNoiseReduction = 24 };
  constexpr AnalogValue kAnalogValues[] = {kHueControl, kLumaBrightness, kChromaGainRef,
                                           kChromaSaturation, kLumaContrast};
  DmsdHandle& decoder = DmsdOf(handle);
  if (number >= kFirstAnalog && number < kReadRegister) {
    const AnalogValue which = kAnalogValues[number - kFirstAnalog];
    const int32_t previous = DmsdGetAnalogValue(decoder, which);
    if (value != KD_QUERY) {
      ReportFailure(handle, DmsdSetAnalogValue(decoder, which, value), "SetAnalogValue(%d,%d!)s",
                    number, value);
    }
    return previous;
  }

  // The bytes of the word are register and data. Writing 0x80 to register 14 takes 0x800E, which
  // arrives as -32754, so the sign has to be dropped before the bytes are split.
  const auto word = static_cast<uint16_t>(value);
  if (number == kReadRegister) return DmsdReadRegister(decoder, LowByte(word));
  Status status = Status::Ok;
  if (number == kWriteRegister) status = DmsdWriteRegister(decoder, LowByte(word), HighByte(word));
  if (number == kNoiseReduction) status = DmsdSetRegister16Mode(decoder, word);
  ReportFailure(handle, status, "SetAnalogValue(%d,%d)", number, word);
  return 0;
}

// The board has no table memory, only the fixed modes of the decoder.
uint16_t SelInputLUTDx(DeviceHandle& handle, uint16_t lut) {
  // Indexed by the host's mode and placed under mask 0x30 of register 48: mode 1 sets both bits,
  // mode 2 clears both. The same bits are the last two of kFilterSwitches.
  constexpr uint8_t kCodes[] = {0b01, 0b11, 0b00, 0b10};
  uint16_t& stored = DxOf(handle).inputLut;
  if (lut == KD_QUERY) return stored;
  if (lut >= std::size(kCodes)) {
    SetErrorFmt(handle, kIllegal, "SelInputLUT(%d!)", lut);
    return stored;
  }
  ReportFailure(handle, DmsdUpdateBits(DmsdOf(handle), dmsd::kInputLut, kCodes[lut]),
                "SelInputLUT(%d)", lut);
  return std::exchange(stored, lut);
}

// Reduces a ramp to one of the fixed modes, judged by its two heights alone. From 0 to 255 selects
// mode 1, from 100 to 110 rises by no more than 15 and selects mode 2, and from 255 to 0 selects
// mode 3. Tables 0 to 2 all act on the decoder's single mode, which a later query then returns.
void WriteLUTStretchDx(DeviceHandle& handle, uint16_t lut, uint16_t /*x0*/, uint16_t y0,
                       uint16_t /*x1*/, uint16_t y1) {
  constexpr uint16_t kRising = 1;
  constexpr uint16_t kFalling = 3;
  constexpr int kMaxFlatRise = 15;
  if (lut > 2) return SetErrorFmt(handle, kIllegal, "WriteLUTStretch(%d!,..)", lut);
  const bool flat = std::abs(y1 - y0) <= kMaxFlatRise;
  SelInputLUTDx(handle, (y1 >= y0 ? kRising : kFalling) + flat);
}

// The decoder separates the chroma by itself.
void SelChrominanceFilterDx(DeviceHandle& /*handle*/) {}

}  // namespace

// The handlers dereference the decoder and the DAC, which exist only with hardware, hence the
// HasHardware condition. The chrominance filter touches neither and goes without it.
void InstallFrontEndCommandsDx(DeviceHandle& handle) {
  Install<Slot::SelInput, SelInputDx, HasHardware>(handle);
  Install<Slot::SelVideoMode, SelVideoModeDx, HasHardware>(handle);
  Install<Slot::SetGain, SetGainDx, HasHardware>(handle);
  Install<Slot::SetOffset, SetOffsetDx, HasHardware>(handle);
  Install<Slot::SetAnalogValue, SetAnalogValueDx, HasHardware>(handle);
  Install<Slot::SelInputLUT, SelInputLUTDx, HasHardware>(handle);
  Install<Slot::WriteLUTStretch, WriteLUTStretchDx, HasHardware>(handle);
  Install<Slot::SelChrominanceFilter, SelChrominanceFilterDx>(handle);
}

}  // namespace kd
