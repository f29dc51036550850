/*
 * Fills the handle's command slots with the handlers that the boards share. Most are installed
 * together with a condition on the handle, which names what has to be set up before the handler
 * can work. ChipWriteData is the exception in form: it takes a variable number of arguments, is
 * installed raw and therefore checks its handle itself.
 */
#include "driver/digitizer/commands.h"

#include <cstdarg>

#include "driver/chips/register_words.h"
#include "driver/digitizer/acquire.h"
#include "driver/digitizer/device_info.h"
#include "driver/digitizer/levels.h"
#include "driver/digitizer/pixel_clock.h"
#include "driver/digitizer/signals.h"
#include "driver/digitizer/snap.h"
#include "driver/digitizer/timing_ram.h"
#include "driver/digitizer/video_modes.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/device/worker.h"

namespace kd {
namespace {

// Writes `count` values into the same field of consecutive registers.
void ChipWriteData(DeviceHandle* handle, uint32_t chipWord, uint32_t reg, uint32_t mask,
                   uint32_t shift, uint32_t countWord, ...) {
  // No more fit into the argument words of a command line.
  constexpr uint16_t kMaxValues = 10;
  const auto number = static_cast<uint16_t>(chipWord);
  // Only the low 16 bits of these argument words count, so a chip word of 0x10003 means chip 3.
  const auto count = static_cast<uint16_t>(countWord);
  // A null or uninitialised handle and a count of 0 end the call without recording an error.
  if (!handle || !IsInitialised(*handle) || count == 0) return;
  // A number out of range and an empty chip entry both become null here and share the error below.
  ChipObject* chip = number < kChipCount ? DigitizerOf(*handle).chips[number].get() : nullptr;
  if (!chip || count > kMaxValues) return SetErrorIfNone(*handle, ErrorCode::IllegalArgument);

  va_list values;
  va_start(values, countWord);
  for (uint16_t i = 0; i < count; ++i) {
    // With a reg of 5 and a count of 3, the values go to registers 5, 6 and 7. Mask and shift are
    // taken as the host gives them, and neither is derived from the other.
    const ChipField field{static_cast<uint16_t>(reg + i), static_cast<uint16_t>(mask),
                          LowByte(shift)};
    WriteChip(*handle, *chip, field, va_arg(values, uint32_t));
  }
  va_end(values);
}

// The flag is for the host; the driver tests no memory.
void MemTest(DeviceHandle& handle, const char* answer) {
  // Only an answer that starts with n or N sets the flag; a null pointer clears it.
  handle.memoryTestOff = answer && ToUpper(answer[0]) == 'N';
}

}  // namespace

void InstallBoardCommands(DeviceHandle& handle) {
  InstallRaw<Slot::ChipWriteData>(handle, ChipWriteData);
  Install<Slot::MemTest, MemTest>(handle);
  Install<Slot::GetDeviceInfo, GetDeviceInfo>(handle);
  // These two address the bus directly and use no chip object, so they do not wait for the chips
  // to be complete.
  Install<Slot::ReadRegisterWord, ReadRegisterWord, HasHardware>(handle);
  Install<Slot::WriteRegisterWord, WriteRegisterWord, HasHardware>(handle);
}

// HasChips includes HasBoardData. SetAcquireDef needs the stronger condition because it writes a
// field of the LCA, and so does SearchDisplayMode, which ends in that command. GetAcquireDef and
// SetScalerMode work from the board data and get by with the weaker one.
void InstallSharedDigitizerCommands(DeviceHandle& handle) {
  Install<Slot::SetScalerMode, SetScalerMode, HasBoardData>(handle);
  Install<Slot::SelExtTrig, SelExtTrig, HasChips>(handle);
  Install<Slot::SelVideoMode, SelVideoMode, HasChips>(handle);
  Install<Slot::SingleSnap, SingleSnap, HasChips>(handle);
  Install<Slot::ContinousSnap, ContinousSnap, HasChips>(handle);
  Install<Slot::AbortSnap, AbortSnap, HasChips>(handle);
  Install<Slot::RequestSnapEvent, RequestSnapEvent, HasChips>(handle);
  Install<Slot::SetAcquireDef, SetAcquireDef, HasChips>(handle);
  Install<Slot::GetAcquireDef, GetAcquireDef, HasBoardData>(handle);
  Install<Slot::SearchDisplayMode, SearchDisplayMode, HasChips>(handle);
  Install<Slot::SetVideoTiming, SetVideoTiming, HasBoardData>(handle);
  Install<Slot::LoadTimingRam, LoadTimingRam, HasChips>(handle);
  Install<Slot::SetReference, SetReference, HasChips>(handle);
  Install<Slot::SetPixelFreq, SetPixelFreq, HasChips>(handle);
  Install<Slot::ReadDigIO, ReadDigIO>(handle);
}

}  // namespace kd
