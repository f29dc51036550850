/*
 * Programs the synthesiser and its post divider, and switches the board between the internal and
 * the external clock. SetPixelFreq keeps the requested frequency in the handle, and
 * SelectInternalClock passes it back in to program the hardware again. inputClock records the
 * choice: 0 for internal, otherwise the signed external clock.
 */
#include "driver/digitizer/pixel_clock.h"

#include <algorithm>
#include <cmath>

#include "driver/chips/pll.h"
#include "driver/digitizer/lca0.h"
#include "driver/digitizer/snap.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/framework/base/options.h"

namespace kd {
namespace {

constexpr PortField kPllPins{Port::Clock, 0x03};
constexpr PortField kExternalClock{Port::Clock, 0x40};
constexpr PortField kInternalClock{Port::Clock, 0x80};

// Registers of the synthesiser.
constexpr uint32_t kPixelClockRegister = 2;
constexpr uint32_t kAuxClockRegister = 3;

constexpr double kMinPixelClock = 0.04;
constexpr double kMaxSynthesiser = 120;

constexpr uint16_t kMinDivider = 3;
constexpr uint16_t kMaxDivider = 8;
// Indexed by the divider less 3: divider 3 takes code 4, divider 4 code 0 and divider 8 code 7.
constexpr uint16_t kPostDividerTable[] = {4, 0, 1, 2, 3, 7};

void WritePllPins(DeviceHandle& handle, uint16_t state) { WritePort(handle, kPllPins, state); }

// Afterwards the two pins choose the output again.
void Synthesise(DeviceHandle& handle, uint32_t reg, double megahertz) {
  constexpr uint16_t kRunning = 1;
  LoadPllWord(handle, WritePllPins, reg, ComputePllWord(kPllReference, megahertz));
  WritePllPins(handle, kRunning);
}

bool IsPossible(const DeviceHandle& handle, double megahertz) {
  // This holds even with the checks off, since SetPixelFreq divides by the frequency.
  if (!std::isfinite(megahertz) || megahertz <= 0) return false;
  return !PixelClockChecked() ||
         (megahertz >= kMinPixelClock && megahertz <= kDigitizerBoard.maxPixelClock(handle));
}

}  // namespace

void SetAuxClock(DeviceHandle& handle, double megahertz) {
  Synthesise(handle, kAuxClockRegister, megahertz);
}

double SetPixelFreq(DeviceHandle& handle, double megahertz) {
  DigitizerData& data = DigitizerOf(handle);
  const double previous = data.pixelClock;
  // Makes the next Snap arm the DMA programs again even if its mode is unchanged.
  data.windowChanged = true;
  if (megahertz < 0 && std::isfinite(megahertz)) {
    SetAuxClock(handle, -megahertz);
    return 0;
  }
  if (megahertz == double{KD_QUERY}) return previous;
  if (!IsPossible(handle, megahertz)) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument, "pixel freq. %ld kHz",
                long{TruncateToInt(megahertz * 1000)});
    return previous;
  }

  data.pixelClock = megahertz;
  // At 25 MHz, 120 / 25 truncates to 4, so the synthesiser runs at 100 MHz with code 0. At 10 MHz
  // the quotient 12 is limited to 8, giving 80 MHz and code 7.
  const uint16_t divider =
      std::clamp<uint16_t>(TruncateToInt(kMaxSynthesiser / megahertz), kMinDivider, kMaxDivider);
  // Lives until the function returns, so that the synthesiser and the post divider both change
  // within the pause.
  const CapturePause pause(handle);
  Synthesise(handle, kPixelClockRegister, megahertz * divider);
  WritePort(handle, kPostDivider, kPostDividerTable[divider - kMinDivider]);
  return previous;
}

void SelectInternalClock(DeviceHandle& handle) {
  DigitizerData& data = DigitizerOf(handle);
  // Also restores the post divider bits, which may have served another purpose under an external
  // clock.
  SetPixelFreq(handle, data.pixelClock);
  WritePort(handle, kInternalClock, 1);
  WriteLca0Field(handle, kClockOption, 0);
  WritePort(handle, kExternalClock, 0);
  data.inputClock = 0;
}

// With a divider, `clock` must not be 0, as its size less 1 is written. Clock -2 writes 1 to the
// divider and 0 to the polarity. The external source is enabled last, once both are set.
void SelectExternalClock(DeviceHandle& handle, int16_t clock, const PortField* divider) {
  WritePort(handle, kInternalClock, 0);
  if (divider) WritePort(handle, *divider, std::abs(clock) - 1);
  WriteLca0Field(handle, kClockPolarity, clock > 0);
  WriteLca0Field(handle, kClockOption, 0);
  WritePort(handle, kExternalClock, 1);
  DigitizerOf(handle).inputClock = clock;
}

}  // namespace kd
