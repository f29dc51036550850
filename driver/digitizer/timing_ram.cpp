/*
 * Works out which entries of the two timing RAMs carry which bits and transfers the result to LCA
 * 0 with a read-back check. SetVideoTiming and the two image functions change memory alone; the
 * hardware sees their edits when LoadTimingRam runs. Beside the wanted image stands the loaded
 * one, which VerifyRam fills with what it reads, and the difference between the two selects the
 * entries of a partial transfer. The timingRamInStep flag tells whether that difference can be
 * relied on.
 */
#include "driver/digitizer/timing_ram.h"

#include <algorithm>

#include "driver/digitizer/lca0.h"
#include "driver/digitizer/snap.h"
#include "driver/framework/base/arithmetic.h"

namespace kd {
namespace {

constexpr uint16_t kLastEntry = kTimingEntries - 1;
constexpr int kPasses = 2;

// While the timing is stopped, these registers of LCA 0 lead to the RAMs.
constexpr uint8_t kAddressDevice = kCounterDevice;
constexpr uint8_t kDataDevice = kCaptureStatusDevice;
constexpr uint16_t kSelectLineRam = 0x800;
constexpr uint16_t kCountAddress = 0x400;

// For sequential access the address goes to 0 and kCountAddress is set, so the callers send no
// address per entry; otherwise they write one before they touch an entry. The control word is
// written whole, which is why LoadTimingRam saves it first.
void SelectRam(DeviceHandle& handle, TimingRamNumber ram, bool sequential) {
  if (sequential) {
    for (int i = 0; i < 3; ++i) SportWriteWord(handle, kAddressDevice, 0);
  }
  SportWriteWord(handle, kControlDevice,
                 (ram == kLineRam ? kSelectLineRam : 0) | (sequential ? kCountAddress : 0));
}

void WriteRam(DeviceHandle& handle, TimingRamNumber number, bool full) {
  TimingRam& ram = DigitizerOf(handle).timingRams[number];
  SelectRam(handle, number, full);
  for (uint16_t entry = 0; entry < kTimingEntries; ++entry) {
    if (!full) {
      if (ram.wanted[entry] == ram.loaded[entry]) continue;
      SportWriteWord(handle, kAddressDevice, entry);
      SportReadWord(handle, kDataDevice);
    }
    SportWriteWord(handle, kDataDevice, ram.wanted[entry]);
  }
  ram.capturedEntries =
      std::ranges::count_if(ram.wanted, [](uint8_t entry) { return entry & kCapturedEntry; });
}

// The loaded image takes what was really read, so that a wrong entry is written again.
bool VerifyRam(DeviceHandle& handle, TimingRamNumber number, bool full) {
  TimingRam& ram = DigitizerOf(handle).timingRams[number];
  SelectRam(handle, number, full);
  for (uint16_t entry = 0; entry < kTimingEntries; ++entry) {
    if (!full) {
      if (ram.wanted[entry] == ram.loaded[entry]) continue;
      SportWriteWord(handle, kAddressDevice, entry);
    }
    ram.loaded[entry] = LowByte(SportReadWord(handle, kDataDevice));
    // Changed entries behind the first mismatch keep their old loaded value, so a partial load
    // still sees them as different and writes them again in the next pass.
    if (ram.loaded[entry] != ram.wanted[entry]) return false;
  }
  return true;
}

}  // namespace

void SetTimingRamBits(TimingImage& image, uint16_t start, uint16_t end, uint16_t step, uint8_t bits,
                      bool set) {
  for (uint16_t entry = start; entry <= std::min(end, kLastEntry); entry += step) {
    image[entry] = set ? image[entry] | bits : image[entry] & ~bits;
  }
}

// An accumulator spreads the marks without division. From 0 to 9 with a count of 5 and no pairs,
// it goes from -10 to -5 and then 0, which marks entry 1, and so on for 3, 5, 7 and 9. The count
// is cut to the window's length; an end before the start just clears the old marks.
void FillTimingRamWindow(TimingImage& image, uint16_t start, uint16_t end, uint16_t count,
                         int pairing) {
  SetTimingRamBits(image, 0, kLastEntry, 1, kCapturedEntry, false);
  const int span = std::min(end, kLastEntry) - start + 1;
  const int marks = std::min<int>(count, span);
  // Rounds the start up to a multiple of the pairing: with pairs, 5 becomes 6.
  int entry = (start + pairing - 1) / pairing * pairing;
  int accumulator = -span;
  for (int left = marks; left > 0 && entry <= kLastEntry; entry += pairing) {
    accumulator += marks;
    if (accumulator < 0) continue;
    SetTimingRamBits(image, entry, entry + pairing - 1, 1, kCapturedEntry, true);
    accumulator -= span;
    left -= pairing;
  }
}

int32_t SetVideoTiming(DeviceHandle& handle, uint16_t table, uint16_t start, uint16_t end,
                       uint16_t step, uint16_t bits, uint16_t set) {
  constexpr uint16_t kFirstFillTable = 2;
  constexpr uint16_t kLastTable = 3;
  if (table > kLastTable) return 0;

  const bool fill = table >= kFirstFillTable;
  if (fill ? start > kLastEntry : step == 0 || set > 1) {
    SetErrorIfNone(handle, ErrorCode::IllegalArgument);
    return static_cast<int32_t>(ErrorCode::IllegalArgument);
  }
  const int ram = table % 2;
  TimingImage& image = DigitizerOf(handle).timingRams[ram].wanted;
  if (fill) {
    const int pairing = ram == kPixelRam ? kDigitizerBoard.timingPairing(handle) : 1;
    FillTimingRamWindow(image, start, end, step, pairing);
  } else {
    SetTimingRamBits(image, start, end, step, LowByte(bits), set);
  }
  return 0;
}

void LoadTimingRam(DeviceHandle& handle) {
  DigitizerData& data = DigitizerOf(handle);
  // Has to be taken before the flag is cleared below. The flag stays false until both RAMs verify,
  // so a failed load makes the next one a full one.
  const bool full = !data.timingRamInStep;
  const CapturePause pause(handle, CapturePause::kRestart);
  data.windowChanged = true;
  const uint16_t control = ReadLca0Field(handle, kWholeControl);
  WriteLca0Field(handle, kTimingRuns, 0);

  data.timingRamInStep = false;
  for (int pass = 0; pass < kPasses && !data.timingRamInStep; ++pass) {
    WriteRam(handle, kLineRam, full);
    WriteRam(handle, kPixelRam, full);
    data.timingRamInStep = VerifyRam(handle, kLineRam, full) && VerifyRam(handle, kPixelRam, full);
  }
  if (!data.timingRamInStep) SetErrorIfNone(handle, ErrorCode::TimingRam);
  // Done after a failure too. The pause ends later, when its destructor runs at the end of the
  // scope, so capture does not resume before the control word is back.
  WriteLca0Field(handle, kWholeControl, control);
}

}  // namespace kd
