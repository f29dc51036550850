/*
 * Connects the host's capture geometry to the two places that need it, the bridge's DMA programs
 * and the decoder's crop window. An acquire definition is checked, stored and turned into DMA
 * programs at once, whereas SetVideoTimingDx just notes a window that LoadTimingRamDx later sends
 * to the decoder. The spreadWindow setting decides who owns the crop size: the acquire definition
 * while it is off, the noted window while it is on. The crop start comes from the window in both
 * cases.
 */
#include "driver/dx/acquire.h"

#include <cstring>

#include "driver/dx/dmsd_scaler.h"
#include "driver/dx/dx.h"
#include "driver/framework/bridge/acquire_def.h"
#include "driver/framework/commands/slots.h"

namespace kd {
namespace {

constexpr ErrorCode kIllegal = ErrorCode::IllegalArgument;

// Two fields of 768 by 288, with y already in the order that StoreAcquireDef insists on. It stands
// in when the host passes no definition.
constexpr AcquireDef kDefaultDefinition{.flags = 1,
                                        .reserved2 = {1, 1, 0, 1},
                                        .fieldsPerFrame = 2,
                                        .target = {},
                                        .lineStep = {},
                                        .reserved48 = {},
                                        .width = {768, 768},
                                        .reserved64 = {},
                                        .lines = {288, 288},
                                        .x = {},
                                        .y = {1, 0}};

// May swap the two y values in the caller's own structure: an odd y of 0 with an even y of 1
// becomes 1 and 0. A field count of 0 or above the maximum is reported, and the stored definition
// and DMA programs stay as they were.
void StoreAcquireDef(DeviceHandle& handle, AcquireDef& definition) {
  // The decoder's even field is always the upper one.
  if (const uint16_t oddY = definition.y[KD_ODD]; oddY < definition.y[KD_EVEN]) {
    definition.y[KD_ODD] = definition.y[KD_EVEN];
    definition.y[KD_EVEN] = oddY;
  }
  if (definition.fieldsPerFrame == 0 || definition.fieldsPerFrame > kMaxFieldsPerFrame) {
    return SetErrorFmt(handle, kIllegal, "SetAcquireDef, fields/frame : %d!",
                       definition.fieldsPerFrame);
  }
  BoardData& data = DataOf(handle);
  data.acquireDef = definition;
  // The decoder has one crop size for both fields, so element 0 supplies it. A failure here is
  // reported but does not keep the DMA programs from being set.
  if (!data.spreadWindow) {
    ReportFailure(handle, DmsdSetCropSize(DmsdOf(handle), definition.width[0], definition.lines[0]),
                  "SetAcquireDef");
  }
  if (definition.fieldsPerFrame == 1) {
    ApplyAcquireDefToOneField(*data.hardware, definition, OnlyFieldOf(definition));
  } else {
    ApplyAcquireDefToFields(handle, *data.hardware, definition);
  }
}

void SetAcquireDefDx(DeviceHandle& handle, AcquireDef* definition) {
  // A copy, because StoreAcquireDef takes a reference that it can write to.
  AcquireDef fallback = kDefaultDefinition;
  StoreAcquireDef(handle, definition ? *definition : fallback);
}

void GetAcquireDefDx(DeviceHandle& handle, AcquireDef* definition) {
  if (definition) *definition = DataOf(handle).acquireDef;
}

// Of the other boards' timing commands, only marking a range as captured means something here.
void SetVideoTimingDx(DeviceHandle& handle, uint16_t table, uint16_t start, uint16_t end,
                      uint16_t step, uint16_t bits, uint16_t set) {
  // Comes before the checks, so a request to clear bits is ignored without an error even if its
  // table number is out of range.
  if (set == 0) return;
  if (set > 1 || table > 1) {
    return SetErrorFmt(handle, kIllegal, "SetVideoTiming(%d!,%d,%d,%d,%d,%d)", table, start, end,
                       step, bits, set);
  }
  DxData& data = DxOf(handle);
  if (bits == KD_TIMING_CAPTURED) (table == 0 ? data.windowX : data.windowY) = {start, end};
}

void LoadTimingRamDx(DeviceHandle& handle) {
  // From the timing RAMs' origin to the decoder's.
  constexpr int32_t kShiftX = -149;
  constexpr int32_t kShiftY = 2;
  const DxData& data = DxOf(handle);
  const auto sizeOf = [](TimingRange range) { return range.last - range.first + 1; };
  DmsdHandle& decoder = DmsdOf(handle);
  // The shifts take the standard 576-line window, which starts at 152, 19, to 3, 21, where the
  // decoder's own 50 Hz window starts as well.
  Status status =
      DmsdSetCropStart(decoder, data.windowX.first + kShiftX, data.windowY.first + kShiftY);
  // The size is sent even if setting the start has failed. Both ends count, so 152 to 919 gives a
  // width of 768.
  if (data.spreadWindow) {
    status = FirstFailure(
        {status, DmsdSetCropSize(decoder, sizeOf(data.windowX), sizeOf(data.windowY))});
  }
  ReportFailure(handle, status, "LoadTimingRam");
}

enum ScalerMode : uint16_t {
  kSpreadWindow,
  kPrefilter,
  kFilterSwitch,
  kScaleFactors,
  kScalerFilter,
  kCoefficients,
};

// What a and b mean depends on the mode: the prefilter takes two 16-bit values packed into b, and
// for the coefficients a is the address of kDmsdCoefficients 32-bit integers. A mode that matches
// no test is taken as kCoefficients, so the caller has to bound it.
Status SetScaler(DmsdHandle& decoder, uint16_t mode, uint32_t a, uint32_t b) {
  if (mode == kPrefilter) return DmsdSetPrefilter(decoder, a, b & 0xFFFF, b >> 16);
  if (mode == kFilterSwitch) return DmsdSetFilterSwitch(decoder, a, b != 0);
  if (mode == kScaleFactors) return DmsdSetScaleFactors(decoder, a, b);
  if (mode == kScalerFilter) return DmsdSetScalerFilter(decoder, a, b != 0);
  std::array<int32_t, kDmsdCoefficients> coefficients;
  std::memcpy(coefficients.data(), reinterpret_cast<const void*>(a), sizeof coefficients);
  return DmsdSetCoefficients(decoder, coefficients);
}

int32_t SetScalerModeDx(DeviceHandle& handle, uint16_t mode, uint32_t a, uint32_t b) {
  if (mode == kSpreadWindow) return SetSpreadWindow(DataOf(handle), a);
  if (mode > kCoefficients || (mode == kCoefficients && a == 0)) {
    SetErrorFmt(handle, kIllegal, "SetScalerMode(%d!,.)\n", mode);
  } else if (Require(handle, HasHardware, "SetScalerMode")) {
    ReportFailure(handle, SetScaler(DmsdOf(handle), mode, a, b), "SetScalerMode(%d,.)", mode);
  }
  return 0;
}

}  // namespace

// SetScalerMode asks for board data alone because its mode 0 changes just a stored setting;
// SetScalerModeDx checks for the hardware itself before the other modes.
void InstallAcquireCommandsDx(DeviceHandle& handle) {
  Install<Slot::SetAcquireDef, SetAcquireDefDx, HasHardware>(handle);
  Install<Slot::GetAcquireDef, GetAcquireDefDx, HasBoardData>(handle);
  Install<Slot::SetVideoTiming, SetVideoTimingDx, HasBoardData>(handle);
  Install<Slot::LoadTimingRam, LoadTimingRamDx, HasHardware>(handle);
  Install<Slot::SetScalerMode, SetScalerModeDx, HasBoardData>(handle);
}

}  // namespace kd
