/*
 * Drives the video decoder over the bridge's I2C bus. CreateDmsd proves that the chip answers,
 * DmsdInit loads its registers, and the setters then change single bit fields or whole registers.
 * The values last set are kept in decoder.state as Setting objects, through which the setters for
 * input, standard, source mode, noise reduction and analog values send their writes. Choosing a
 * standard also resets the analog values and the crop window, so a caller that wants its own has
 * to set them afterwards.
 */
#include "driver/dx/dmsd.h"

#include "driver/dx/dmsd_scaler.h"
#include "driver/dx/hw_i2c.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/framework/bridge/control.h"

namespace kd {
namespace {

// Input 0, 50 Hz, 640 x 240 from (3, 21).
constexpr uint8_t kDmsdInitList[] = {
    0x4C, 0x30, 0x00, 0xE8, 0xB6, 0xF4, 0x2E, 0x00,  // 0
    0x7F, 0x7F, 0x80, 0x80, 0x40, 0x04, 0x38, 0x10,  // 8
    0x00, 0x59, 0x40, 0x40, 0x34, 0x0C, 0xFB, 0xD4,  // 16
    0xEC, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 24
    0x90, 0x80, 0x80, 0x03, 0x8A, 0xF0, 0xF0, 0x15,  // 32
    0x00, 0x16, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00,  // 40
    0xAF,                                            // 48
};

// The row is chosen by offsetStageOn, and the columns follow the order of dmsd::kClampTiming.
constexpr uint8_t kClampPresets[2][std::size(dmsd::kClampTiming)] = {{48, 182, 52, 212},
                                                                     {83, 182, 69, 204}};

constexpr int32_t kUserMaximum = 255;
constexpr int32_t kLastInput = 2;
// What a read gives when no device drives the data line.
constexpr uint8_t kPullUpsOnly = 0xFF;

// The register holds offset + value * maximum / 255. The defaults are register values.
struct AnalogEntry {
  const char* name;
  uint8_t reg;
  int32_t offset;
  int32_t default50;
  int32_t default60;
  int32_t maximum;
};

// Indexed by AnalogValue, so the rows must keep the order of that enumeration. Hue has an offset
// of -128: a host value of 0 gives -128, written as the byte 0x80, 128 gives 0 and 255 gives 127.
constexpr AnalogEntry kDmsdAnalogTable[kAnalogValueCount] = {
    {"LumaBrightness", 25, 0, 128, 128, 255}, {"ChromaGainRef", 17, 0, 89, 44, 255},
    {"HueControl", 7, -128, 0, 0, 255},       {"ChromaSaturation", 18, 0, 64, 64, 127},
    {"LumaContrast", 19, 0, 64, 64, 127},
};

struct FieldRate {
  int32_t hertz;
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};
constexpr FieldRate kRate50{50, 3, 21, 768, 288};
constexpr FieldRate kRate60{60, 3, 15, 640, 240};

Status ProgramBits(DmsdHandle& decoder, Setting& setting, dmsd::Bits bits, int32_t value) {
  return setting.Program(value, [&] { return DmsdUpdateBits(decoder, bits, value); });
}

// Register values are written as they stand, and the host's scale is worked out for the stored
// setting alone. Going through the host's scale would lose a step: a saturation of 64 is 64 * 255
// / 127 = 128 for the host, and 128 would go back to 63. The loop stops at the first failure, and
// the values after it keep their settings.
Status DmsdApplyAnalogDefaults(DmsdHandle& decoder, const FieldRate& rate) {
  Status status = Status::Ok;
  for (unsigned i = 0; i < kAnalogValueCount && !Failed(status); ++i) {
    const AnalogEntry& entry = kDmsdAnalogTable[i];
    const int32_t raw = rate.hertz == kRate50.hertz ? entry.default50 : entry.default60;
    // Unlike a host's value, a default that has not arrived is not what a query returns.
    Setting setting = decoder.state.analog[i];
    status = setting.Program((raw - entry.offset) * kUserMaximum / entry.maximum,
                             [&] { return DmsdWriteRegister(decoder, entry.reg, LowByte(raw)); });
    if (!Failed(status)) decoder.state.analog[i] = setting;
  }
  return status;
}

Status SetCropWindow(DmsdHandle& decoder, const FieldRate& rate) {
  const Status status = DmsdSetCropStart(decoder, rate.x, rate.y);
  return Failed(status) ? status : DmsdSetCropSize(decoder, rate.width, rate.height);
}

uint8_t ReadStatusByte(DmsdHandle& decoder, bool second) {
  uint8_t byte = 0;
  // The bit selects which status byte the next plain read delivers, so it has to be written first.
  // It stays as it was last set, which is why it is written before each read.
  DmsdUpdateBits(decoder, dmsd::kSecondStatus, second);
  HwI2cRead(*decoder.registers, kDmsdDevice, byte);
  return byte;
}

}  // namespace

// The decoder is handed out only after the chip has answered; on failure the caller's pointer is
// left alone. The handle keeps the address of the register object, which must therefore outlive
// it.
Status CreateDmsd(Owned<DmsdHandle>& decoder, RegisterObject& registers) {
  Owned<DmsdHandle> created = Make<DmsdHandle>(&registers);
  if (!created) return Status::OutOfMemory;
  uint8_t statusByte = 0;
  if (const Status status = HwI2cRead(registers, kDmsdDevice, statusByte); Failed(status)) {
    return status;
  }
  if (statusByte == kPullUpsOnly) return Status::DmsdNotFound;
  decoder = std::move(created);
  return Status::Ok;
}

Status DmsdSetDefaultModes(DmsdHandle& decoder) {
  const auto writeDefault = [&](uint8_t reg) {
    // The position in the init list is the register number.
    return DmsdWriteRegister(decoder, reg, kDmsdInitList[reg]);
  };
  const Status status = writeDefault(dmsd::kInputControl);
  return Failed(status) ? status : writeDefault(dmsd::kStandardControl);
}

Status DmsdInit(DmsdHandle& decoder) {
  // All three steps run, in this order, even if one fails, and one status comes back. The analog
  // defaults follow the list because the list writes their registers too, and this way the stored
  // settings match what was sent.
  return FirstFailure({WriteI2cList(*decoder.registers, kDmsdDevice, kDmsdInitList),
                       DmsdApplyAnalogDefaults(decoder, kRate50),
                       WriteField(*decoder.registers, Field::CAPTURE, kCaptureReady)});
}

uint8_t DmsdReadRegister(DmsdHandle& decoder, uint8_t reg) {
  uint8_t value = 0;
  ReadI2cRegister(*decoder.registers, kDmsdDevice, reg, value);
  return value;
}

Status DmsdWriteRegister(DmsdHandle& decoder, uint8_t reg, uint8_t value) {
  return WriteI2cRegister(*decoder.registers, kDmsdDevice, reg, value);
}

// The value is given unshifted; InPlace moves it to the field's position, and the mask keeps the
// register's other bits.
Status DmsdUpdateBits(DmsdHandle& decoder, dmsd::Bits bits, uint32_t value) {
  return UpdateI2cBits(*decoder.registers, kDmsdDevice, bits.reg, bits.InPlace(value), bits.mask);
}

Status DmsdSelectInput(DmsdHandle& decoder, int32_t input) {
  if (input < 0 || input > kLastInput) return Status::IllegalVideoInput;
  return ProgramBits(decoder, decoder.state.input, dmsd::kInput, input);
}

Status DmsdSetStandard(DmsdHandle& decoder, VideoStandard standard) {
  // Anything but these two counts as 50 Hz. Ntsc therefore gets the 60 Hz defaults and a window of
  // 640 by 240 from 3, 15.
  const bool sixty = standard == VideoStandard::Ntsc || standard == VideoStandard::Monochrome60;
  const FieldRate& rate = sixty ? kRate60 : kRate50;
  DmsdState& state = decoder.state;
  return FirstFailure({
      ProgramBits(decoder, state.secam, dmsd::kSecam, standard == VideoStandard::Secam),
      ProgramBits(decoder, state.fieldRate, dmsd::kSixtyHertz, sixty),
      DmsdApplyAnalogDefaults(decoder, rate),
      SetCropWindow(decoder, rate),
  });
}

Status DmsdSetSourceMode(DmsdHandle& decoder, SourceMode mode) {
  // The setting records the exact mode, although the decoder itself is told just whether the
  // signal is composite.
  return decoder.state.sourceMode.Program(static_cast<int32_t>(mode), [&] {
    return DmsdUpdateBits(decoder, dmsd::kSeparateChroma, mode != SourceMode::Composite);
  });
}

Status DmsdSetRegister16Mode(DmsdHandle& decoder, uint32_t mode) {
  if (mode > dmsd::kNoiseReduction.mask) return Status::IllegalNoiseReductionMode;
  return ProgramBits(decoder, decoder.state.noiseReduction, dmsd::kNoiseReduction, mode);
}

Status DmsdSetClampPreset(DmsdHandle& decoder, bool offsetStageOn) {
  Status status = Status::Ok;
  for (size_t i = 0; i < std::size(dmsd::kClampTiming); ++i) {
    const uint8_t value = kClampPresets[offsetStageOn][i];
    // The remaining registers are still written after a failure, and the status carries that
    // failure to the end.
    status = FirstFailure({status, DmsdWriteRegister(decoder, dmsd::kClampTiming[i], value)});
  }
  return status;
}

Status DmsdSetAnalogValue(DmsdHandle& decoder, AnalogValue which, int32_t value) {
  if (value < 0 || value > kUserMaximum) return Status::IllegalColorValue;
  const AnalogEntry& entry = kDmsdAnalogTable[which];
  return decoder.state.analog[which].Program(value, [&] {
    // Scales the host's 0 to 255 to the register's range. For saturation, whose maximum is 127,
    // 255 gives 127 and 100 gives 49.
    return DmsdWriteRegister(decoder, entry.reg,
                             LowByte(entry.offset + value * entry.maximum / kUserMaximum));
  });
}

uint16_t DmsdReadStatus(DmsdHandle& decoder, StatusBytes which) {
  const uint8_t first = which & kFirstStatus ? ReadStatusByte(decoder, false) : 0;
  const uint8_t second = which & kSecondStatus ? ReadStatusByte(decoder, true) : 0;
  // With both bytes the second is the upper one: 0x12 and 0x34 give 0x3412. A single byte comes
  // back in the low byte, whichever it is, so the masks for it need no shift.
  return which == kBothStatusBytes ? second << 8 | first : first | second;
}

}  // namespace kd
