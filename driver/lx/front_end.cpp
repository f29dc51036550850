/*
 * Carries out the commands that choose input, clock, coupling, filters, levels and digital
 * outputs, largely by writing fields of the input and control ports. The settings are remembered
 * in the board block and the board data, from where commands such as SelInputLx and SetClockDelay
 * return the previous one. ApplyVideoModeLx builds on the coupling and filter functions and ends
 * with the SetLowPassFreq slot, so a change to one of these also changes what a video mode does.
 */
#include "driver/lx/front_end.h"

#include <cstdlib>

#include "driver/digitizer/lca0.h"
#include "driver/digitizer/levels.h"
#include "driver/digitizer/pixel_clock.h"
#include "driver/digitizer/signals.h"
#include "driver/digitizer/video_modes.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/framework/commands/slots.h"

namespace kd {
namespace {

constexpr PortField kVideoInput{Port::Input, 0x0003};
constexpr PortField kClockDivider{Port::Input, 0x000C};
// On the LX-A, the analog switches of analog_value.cpp sit on these same two bits.
constexpr PortField kChromaFilter{Port::Input, 0x0300};  // also coupling type 1
constexpr PortField kDigitalOutputs{Port::Input, 0x0C00};
constexpr PortField kDigitalOutputsLxA{Port::Input, 0x0C00, 8};
constexpr PortField kLowPassStep{Port::Input, 0x3000};
constexpr PortField kCouplingType2Switch{Port::Input, 0x4000};
constexpr PortField kSecondSelector{Port::Control, 0x0004};
constexpr PortField kDigIoSetup{Port::Control, 0x0F80};
// The clock delay shares its bits with the post-divider, so it may be written only while an
// external clock is in use.
constexpr PortField kClockDelay = kPostDivider;

constexpr uint16_t kGainChannel = 0;
constexpr uint16_t kOffsetChannel = 2;
constexpr uint16_t kLastFilter = 3;

constexpr ErrorCode kIllegal = ErrorCode::IllegalArgument;

struct LowPassStep {
  double megahertz;
  double usedFrom;
};
// usedFrom is the lowest requested frequency that selects the step, so the rows must stay in
// rising order for the search in SetLowPassFreqLx.
constexpr LowPassStep kLowPassSteps[] = {{3, 0}, {6, 4.5}, {10, 8}, {40, 25}};
constexpr uint16_t kWidestStep = std::size(kLowPassSteps) - 1;

uint16_t SelInputLx(DeviceHandle& handle, uint16_t input) {
  const uint16_t previous = handle.block->currentInput;
  if (input <= kDigitizerBoard.inputs) {
    // Input 0 means input 1. The port counts from 0, so input 4 is written as 3.
    handle.block->currentInput = input == 0 ? 1 : input;
    WritePort(handle, kVideoInput, handle.block->currentInput - 1);
  } else if (input == kSecondSelectorOff || input == kSecondSelectorOn) {
    WritePort(handle, kSecondSelector, input == kSecondSelectorOn);
  } else if (input != KD_QUERY) {
    SetErrorIfNone(handle, kIllegal);
  }
  return previous;
}

// The board takes its sync from the video input.
uint16_t SelSyncInputLx(DeviceHandle& /*handle*/) {
  constexpr uint16_t kNoSyncInput = 0xFFFF;
  return kNoSyncInput;
}

void ApplyClockDelay(DeviceHandle& handle) {
  WritePort(handle, kClockDelay, LxOf(handle).clockDelay);
}

// An external clock is divided by the size of `clock`.
uint16_t SelInputClkLx(DeviceHandle& handle, int16_t clock) {
  constexpr int kMaxDivider = 4;
  // The result is unsigned, so a previous clock of -2 comes back as 65534.
  const int16_t previous = LxOf(handle).inputClock;
  if (clock == 0) {
    SelectInternalClock(handle);
  } else if (std::abs(clock) <= kMaxDivider) {
    // The sign is passed on along with the divider; 2 and -2 both pass the range check as a
    // division by two.
    SelectExternalClock(handle, clock, &kClockDivider);
    ApplyClockDelay(handle);
    CallSlot<Slot::SetLowPassFreq>(handle, kLowPassSteps[kWidestStep].megahertz);
  } else if (clock != KD_QUERY) {
    SetErrorIfNone(handle, kIllegal);
  }
  return previous;
}

uint16_t SetClockDelay(DeviceHandle& handle, uint16_t delay) {
  constexpr uint16_t kMaxDelay = 4;
  LxData& data = LxOf(handle);
  const uint16_t previous = data.clockDelay;
  if (delay <= kMaxDelay) {
    data.clockDelay = delay;
    // With the internal clock the delay is only stored, and SelInputClkLx applies it when an
    // external clock is chosen.
    if (data.inputClock != 0) ApplyClockDelay(handle);
  } else if (delay != KD_QUERY) {
    SetErrorFmt(handle, kIllegal, "SetClockDelay(,%d!)", delay);
  }
  return previous;
}

uint16_t SelChrominanceFilterLx(DeviceHandle& handle, uint16_t filter) {
  return SelectChromaFilter(handle, filter, filter <= kLastFilter, kChromaFilter, filter);
}

uint16_t SetSignalCoupling(DeviceHandle& handle, uint16_t type, uint16_t kind) {
  const bool known = type == kCouplingType1 || type == kCouplingType2;
  // The type is checked before it serves as an index. An unknown type has no stored kind, so the
  // refusal returns 0 for it, while a bad kind returns the kind in force.
  uint16_t* stored = known ? &LxOf(handle).couplingKinds[type - kCouplingType1] : nullptr;
  if (!stored || (kind != kCouplingKind1 && kind != kCouplingKind2)) {
    SetErrorFmt(handle, kIllegal, "SetSignalCoupling(,%d,%d)", type, kind);
    return stored ? *stored : 0;
  }
  if (type == kCouplingType1) {
    // Type 1 has no switch of its own: kind 1 is chrominance filter 3 and kind 2 is filter 0.
    SelChrominanceFilterLx(handle, kind == kCouplingKind1 ? kLastFilter : 0);
  } else {
    WritePort(handle, kCouplingType2Switch, kind == kCouplingKind1);
  }
  return std::exchange(*stored, kind);
}

double SetLowPassFreqLx(DeviceHandle& handle, double megahertz) {
  LxData& data = LxOf(handle);
  // On the LX-A, bit 12 of this field is the serial data line, so the step must not be written
  // there.
  if (IsLxA(handle)) return 0;
  if (megahertz == double{KD_QUERY}) return data.lowPassFrequency;
  // Zero means half the pixel clock. At 14.75 MHz that is 7.375, which is below 25 and 8 but not
  // below 4.5, so the 6 MHz step is chosen, and a later query returns 6.
  if (megahertz == 0) megahertz = data.pixelClock / 2;
  uint16_t step = kWidestStep;
  while (step > 0 && megahertz < kLowPassSteps[step].usedFrom) --step;
  WritePort(handle, kLowPassStep, step);
  return std::exchange(data.lowPassFrequency, kLowPassSteps[step].megahertz);
}

uint16_t SetGainLx(DeviceHandle& handle, uint16_t input, uint16_t gain) {
  const StoredSetting stored = StoreGain(handle, input, gain);
  // The value is stored for its input in any case, but reaches the hardware only when StoreGain
  // reports it as live.
  if (stored.isLive) WriteGain(handle, kGainChannel, gain);
  return stored.previous;
}

uint16_t SetOffsetLx(DeviceHandle& handle, uint16_t input, uint16_t offset) {
  const StoredSetting stored = StoreOffset(handle, input, offset);
  if (stored.isLive) WriteOffset(handle, kOffsetChannel, offset);
  return stored.previous;
}

void WriteDigIOLx(DeviceHandle& handle, uint32_t bits) {
  // The command can run without board data, which IsLxA needs, so the order of the two tests
  // matters.
  const bool lxA = HasBoardData(handle) && IsLxA(handle);
  WriteDigitalOutputs(handle, lxA ? kDigitalOutputsLxA : kDigitalOutputs, bits);
}

}  // namespace

void InitDigIOLx(DeviceHandle& handle, uint16_t setup) {
  constexpr uint16_t kAlwaysClear = 0x18;
  constexpr uint16_t kAlwaysSet = 0x06;
  // Of the five bits in the field, only the lowest follows the host: setup 0 gives 0x06 and setup
  // 0x1F gives 0x07.
  WritePort(handle, kDigIoSetup, (setup & ~kAlwaysClear) | kAlwaysSet);
}

void ApplyVideoModeLx(DeviceHandle& handle, VideoMode mode, uint16_t word) {
  constexpr uint16_t kGreyScaleFilter = 2;
  if (mode.signal == Signal::Rgb && LxOf(handle).boardCode != LxBoardCode::VariableScan) {
    SetErrorFmt(handle, kIllegal, "video mode #%d, no VS option", LowByte(word));
  } else if (mode.signal == Signal::Rgb) {
    SetSignalCoupling(handle, kCouplingType1, kCouplingKind1);
    SetRgbSyncMode(handle, word);
  } else if (mode.signal >= Signal::Composite && mode.signal <= Signal::LumaChroma) {
    WriteLca0Field(handle, kSeparateSync, 0);
    SetSignalCoupling(handle, kCouplingType1, kCouplingKind2);
    // This has to follow the coupling, which writes filter 0 into the same port bits.
    if (mode.signal == Signal::GreyScale) SelChrominanceFilterLx(handle, kGreyScaleFilter);
  }
  if (ApplyTimingFormat(handle, mode.format)) CallSlot<Slot::SetLowPassFreq>(handle, 0.0);
}

void InstallFrontEndCommandsLx(DeviceHandle& handle) {
  Install<Slot::SelInput, SelInputLx, HasChips>(handle);
  Install<Slot::SelSyncInput, SelSyncInputLx>(handle);
  Install<Slot::SelInputClk, SelInputClkLx, HasChips>(handle);
  // Board data is enough here, since the port is written only while an external clock is selected.
  Install<Slot::SetClockDelay, SetClockDelay, HasBoardData>(handle);
  Install<Slot::SetSignalCoupling, SetSignalCoupling, HasChips>(handle);
  Install<Slot::SetLowPassFreq, SetLowPassFreqLx, HasChips>(handle);
  Install<Slot::SelChrominanceFilter, SelChrominanceFilterLx, HasChips>(handle);
  Install<Slot::SetGain, SetGainLx, HasChips>(handle);
  Install<Slot::SetOffset, SetOffsetLx, HasChips>(handle);
  Install<Slot::WriteDigIO, WriteDigIOLx>(handle);
  Install<Slot::InitDigIO, InitDigIOLx, HasChips>(handle);
}

}  // namespace kd
