/*
 * Turns the commands for inputs, sync, clock, filters, levels and digital outputs into writes to
 * port fields and converter channels. The input and sync commands first store their choice and
 * then call ApplyVideoInput, which combines both with the signal of the stored video mode and sets
 * the whole path anew. ApplyVideoMode ends in the same call, so a change to any of the three keeps
 * the others in step. Gain and offset are stored for an input first, and reach the hardware only
 * when that stored setting is live.
 */
#include "driver/zeta/front_end.h"

#include <optional>

#include "driver/digitizer/lca0.h"
#include "driver/digitizer/levels.h"
#include "driver/digitizer/pixel_clock.h"
#include "driver/digitizer/signals.h"
#include "driver/digitizer/snap.h"
#include "driver/digitizer/video_modes.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/framework/commands/slots.h"
#include "driver/zeta/video_processor.h"

namespace kd {
namespace {

constexpr PortField kMultiplexer{Port::Input, 0x0007};
constexpr PortField kSyncSource{Port::Input, 0x0078};
constexpr PortField kChromaFilter{Port::Input, 0x0100};
constexpr PortField kDigitalOutputs{Port::Input, 0x0600};
constexpr PortField kNarrowLowPass{Port::Input, 0x1000};
constexpr PortField kSecondSelector{Port::Control, 0x20};
constexpr PortField kDigIoDirection{Port::Control, 0x80};  // follows the second selector too

// Sync inputs 1 to 8 are the board's connectors.
constexpr uint16_t kSyncAutomatic = 0;
constexpr uint16_t kSyncOfRgb1 = 4;
constexpr uint16_t kSyncOfRgb2 = 8;
constexpr uint16_t kSyncOfMsvp = 9;

constexpr ErrorCode kIllegal = ErrorCode::IllegalArgument;

struct InputRoute {
  uint16_t multiplexer;
  std::optional<bool> msvpFirstInput;  // nothing: the signal bypasses the video processor
};

// Finds the multiplexer position for an input number counted from 1, or sets an error and returns
// nothing. The caller must have replaced 0 beforehand, since input - 1 would wrap to 65535.
std::optional<InputRoute> RouteInput(DeviceHandle& handle, Signal signal, uint16_t input) {
  // The multiplexer's upper four positions lead to the video processor.
  constexpr uint16_t kToMsvp = 4;
  const uint16_t index = input - 1;
  switch (signal) {
    case Signal::Unspecified:
    case Signal::Rgb:
    case Signal::PlainRgb:
      if (input <= kRgbInputs) return InputRoute{index, std::nullopt};
      SetErrorFmt(handle, kIllegal, "RGB input #%d", input);
      break;
    case Signal::Composite:
    case Signal::GreyScale:
      if (input <= kCompositeInputs) {
        // Two composite inputs share one multiplexer position, and the video processor picks
        // between them. Input 3 has index 2 and gives position 5, first input; input 4 has index 3
        // and gives position 5 again, but not the first input.
        return InputRoute{static_cast<uint16_t>(kToMsvp + index / 2), index % 2 == 0};
      }
      SetErrorFmt(handle, kIllegal, "CVBS/GS input #%d", input);
      break;
    case Signal::LumaChroma:
      if (input <= kLumaChromaInputs) {
        return InputRoute{static_cast<uint16_t>(kToMsvp + index), true};
      }
      SetErrorFmt(handle, kIllegal, "YC input #%d", input);
      break;
    default:
      SetErrorFmt(handle, kIllegal, "VideoSignal #%d", static_cast<int>(signal));
  }
  return std::nullopt;
}

// False, before any hardware is touched, when the video mode does not have the current input.
bool ApplyVideoInput(DeviceHandle& handle) {
  ZetaData& data = ZetaOf(handle);
  // Settles choices that were never made: input 0, which is read as input 1 below, and automatic
  // sync. This happens even when the route is then refused.
  if (handle.block->currentInput == kNotChosen) handle.block->currentInput = 0;
  if (data.syncInput == kNotChosen) data.syncInput = kSyncAutomatic;
  const uint16_t input = handle.block->currentInput == 0 ? 1 : handle.block->currentInput;
  const std::optional<InputRoute> route = RouteInput(handle, data.videoMode.signal, input);
  if (!route) return false;

  uint16_t sync = data.syncInput;
  if (sync == kSyncAutomatic) {
    // Automatic sync follows the picture: a signal through the video processor takes its sync from
    // there, and a direct RGB input takes the connector that belongs to it.
    sync = route->msvpFirstInput.has_value() ? kSyncOfMsvp : input == 1 ? kSyncOfRgb1 : kSyncOfRgb2;
  }
  // Opened only once the route is known to be valid, so a refused input does not interrupt
  // capture. It lasts until the function returns and so covers all the writes below.
  const CapturePause pause(handle);
  WritePort(handle, kMultiplexer, route->multiplexer);
  // The field counts from 0, so sync inputs 1 to 9 are written as 0 to 8. Automatic, which is 0,
  // has been replaced by now and cannot wrap.
  WritePort(handle, kSyncSource, sync - 1);
  if (route->msvpFirstInput.has_value()) MsvpSelectInput(handle, *route->msvpFirstInput);
  return true;
}

// Returns the previous input, also for KD_QUERY, which changes nothing. The two second-selector
// values go to the port without altering currentInput.
uint16_t SelInput(DeviceHandle& handle, uint16_t input) {
  const uint16_t previous = handle.block->currentInput;
  if (input <= kDigitizerBoard.inputs) {
    // ApplyVideoInput reads the input from the block, so the new number has to be stored first. If
    // the video mode has no such input, the old number goes back, and the hardware still matches
    // it because nothing was written.
    handle.block->currentInput = input == 0 ? 1 : input;
    if (!ApplyVideoInput(handle)) handle.block->currentInput = previous;
  } else if (input == kSecondSelectorOff || input == kSecondSelectorOn) {
    WritePort(handle, kSecondSelector, input == kSecondSelectorOn);
    WritePort(handle, kDigIoDirection, input == kSecondSelectorOn);
  } else if (input != KD_QUERY) {
    SetErrorIfNone(handle, kIllegal);
  }
  return previous;
}

// Stores the sync choice, with 0x4002 as another way to say automatic, and sets the input path
// again so that it takes effect. The stored value stays automatic rather than the connector found,
// so a later change of input or mode can choose afresh.
uint16_t SelSyncInput(DeviceHandle& handle, uint16_t input) {
  constexpr uint16_t kAlsoAutomatic = 0x4002;
  ZetaData& data = ZetaOf(handle);
  const uint16_t previous = data.syncInput;
  if (input == kAlsoAutomatic) input = kSyncAutomatic;
  if (input <= kSyncOfMsvp) {
    data.syncInput = input;
    ApplyVideoInput(handle);
  } else if (input != KD_QUERY) {
    SetErrorFmt(handle, kIllegal, "sync input #%d", input);
  }
  return previous;
}

// 0 selects the internal clock; 1 and -1 select the external one, with the sign passed on.
uint16_t SelInputClk(DeviceHandle& handle, int16_t clock) {
  const int16_t previous = ZetaOf(handle).inputClock;
  if (clock == 0) {
    SelectInternalClock(handle);
  } else if (clock == 1 || clock == -1) {
    SelectExternalClock(handle, clock, nullptr);
  } else if (clock != KD_QUERY) {
    SetErrorIfNone(handle, kIllegal);
  }
  return previous;
}

double SetLowPassFreq(DeviceHandle& handle, double megahertz) {
  ZetaData& data = ZetaOf(handle);
  if (megahertz == double{KD_QUERY}) return data.lowPassFrequency;
  // Zero asks for a filter to suit the pixel clock, at half its frequency. A clock of 14.75 gives
  // 7.375, which is below 9.6 and takes the 4.8 MHz filter; a clock of 20 gives 10 and takes the
  // 20 MHz one.
  if (megahertz == 0) megahertz = data.pixelClock / 2;
  // The board has two filters; anything below 9.6 MHz gets the 4.8 MHz one.
  const bool narrow = megahertz < 9.6;
  WritePort(handle, kNarrowLowPass, narrow);
  // What is stored is the cut-off of the chosen filter, not the frequency asked for, so a later
  // query can differ from the request.
  return std::exchange(data.lowPassFrequency, narrow ? 4.8F : 20.0F);
}

uint16_t SelChrominanceFilter(DeviceHandle& handle, uint16_t filter) {
  constexpr uint16_t kOnlyFilter = 3;
  // The comparison tells the shared code whether the number is one this board has, 0 or 3; the
  // last argument is the switch for the filter, on for anything but 0.
  return SelectChromaFilter(handle, filter, filter == 0 || filter == kOnlyFilter, kChromaFilter,
                            filter != 0);
}

// Bits 8 to 10 of the input word choose colour components; none means all three.
constexpr unsigned kFirstComponentBit = 8;
constexpr uint16_t kComponentBits = 0x700;
constexpr uint16_t kComponents = 3;

uint16_t ApplyLevel(DeviceHandle& handle, StoredSetting stored, uint16_t word,
                    decltype(WriteGain) write, uint16_t firstChannel, uint16_t value) {
  // A setting that is not live has been stored but must not reach the converters now.
  if (!stored.isLive) return stored.previous;
  if (!(word & kComponentBits)) word |= kComponentBits;
  const CapturePause pause(handle);
  for (uint16_t component = 0; component < kComponents; ++component) {
    // The three components sit on consecutive channels. A word with 0x200 set writes just
    // firstChannel + 1; a word with none of the three bits was given all of them above and writes
    // three channels.
    if (Bit(word, kFirstComponentBit + component)) write(handle, firstChannel + component, value);
  }
  return stored.previous;
}

uint16_t SetGain(DeviceHandle& handle, uint16_t word, uint16_t gain) {
  // The component bits are removed for storing, because StoreGain is to see the input alone.
  // ApplyLevel gets the full word, since it needs those bits to choose channels.
  const StoredSetting stored = StoreGain(handle, word & ~kComponentBits, gain);
  return ApplyLevel(handle, stored, word, WriteGain, kZetaGainChannel, gain);
}

uint16_t SetOffset(DeviceHandle& handle, uint16_t word, uint16_t offset) {
  const StoredSetting stored = StoreOffset(handle, word & ~kComponentBits, offset);
  return ApplyLevel(handle, stored, word, WriteOffset, kZetaOffsetChannel, offset);
}

void WriteDigIO(DeviceHandle& handle, uint32_t bits) {
  WriteDigitalOutputs(handle, kDigitalOutputs, bits);
}

void InitDigIO(DeviceHandle& handle, uint16_t setup) {
  // SelInput writes this same bit along with the second selector, so whichever of the two ran last
  // decides the direction.
  WritePort(handle, kDigIoDirection, setup == 0);
}

}  // namespace

// Sets the video processor's norm, the sync mode and the timing before the input path.
// ApplyVideoInput takes the signal from the stored video mode, not from the argument, so the
// caller must have stored the mode already.
void ApplyVideoMode(DeviceHandle& handle, VideoMode mode, uint16_t word) {
  MsvpSetNorm(handle, mode.norm);
  if (mode.signal == Signal::Rgb) {
    SetRgbSyncMode(handle, word);
  } else if (mode.signal >= Signal::Composite && mode.signal <= Signal::PlainRgb) {
    WriteLca0Field(handle, kSeparateSync, 0);
    if (mode.signal != Signal::PlainRgb)
      MsvpSetInputMode(handle, mode.signal == Signal::LumaChroma);
  }
  ApplyTimingFormat(handle, mode.format);
  ApplyVideoInput(handle);
}

// WriteDigIO is the one command here that is installed without the HasChips condition.
void InstallFrontEndCommands(DeviceHandle& handle) {
  Install<Slot::SelInput, SelInput, HasChips>(handle);
  Install<Slot::SelSyncInput, SelSyncInput, HasChips>(handle);
  Install<Slot::SelInputClk, SelInputClk, HasChips>(handle);
  Install<Slot::SetLowPassFreq, SetLowPassFreq, HasChips>(handle);
  Install<Slot::SelChrominanceFilter, SelChrominanceFilter, HasChips>(handle);
  Install<Slot::SetGain, SetGain, HasChips>(handle);
  Install<Slot::SetOffset, SetOffset, HasChips>(handle);
  Install<Slot::SetAnalogValue, SetAnalogValue, HasChips>(handle);
  Install<Slot::WriteDigIO, WriteDigIO>(handle);
  Install<Slot::InitDigIO, InitDigIO, HasChips>(handle);
}

}  // namespace kd
