/*
 * Chooses how many of the two digitiser channels serve a pixel format and keeps that choice in the
 * board data as signalVariant. Both colour-mode entry points hand PrepareVariant to the shared
 * colour-mode code, so a new format passes through SelectSignalVariant before it takes effect. The
 * clock limit and timing pairing are worked out from the stored variant, so they are right only
 * after the format has been chosen.
 */
#include "driver/lx/signal_variant.h"

#include "driver/framework/commands/slots.h"
#include "driver/framework/device/color_mode.h"

namespace kd {
namespace {

constexpr PortField kSecondVariant{Port::Control, 0x40};

// What one digitiser channel can take.
constexpr double kChannelMegahertz = 20.0;
// Slightly under 1.3, so that a revision of 1.3 passes the comparison even when rounding leaves it
// a little low.
constexpr double kRevision13 = 1.2999;

ColorFormat PrepareVariant(DeviceHandle& handle, const ColorModeChange& change) {
  if (change.format == ColorFormat::None || !Require(handle, HasChips, "SelColorMode")) {
    return change.format;
  }
  const ColorFormat format = SelectSignalVariant(handle, change.format);
  if (format != ColorFormat::None) LxOf(handle).windowChanged = true;
  return format;
}

}  // namespace

ColorFormat SelectSignalVariant(DeviceHandle& handle, ColorFormat format) {
  const bool grey = format == ColorFormat::Grey;
  // An LX-A has no variant to switch: grey is refused, and neither the stored variant nor the port
  // changes.
  if (IsLxA(handle)) return grey ? ColorFormat::None : format;
  const int variant = grey ? 2 : 1;
  // The exchange stores the variant before the call, because ApplySignalVariant reads it from the
  // board data. An unchanged variant causes no port write.
  if (std::exchange(LxOf(handle).signalVariant, variant) != variant) ApplySignalVariant(handle);
  return format;
}

void ApplySignalVariant(DeviceHandle& handle) {
  WritePort(handle, kSecondVariant, LxOf(handle).signalVariant == 2);
}

double MaxPixelClockLx(const DeviceHandle& handle) {
  return kChannelMegahertz * LxOf(handle).signalVariant;
}

// Older boards can only take the pixels of the two channels together.
int TimingPairingLx(const DeviceHandle& handle) {
  const LxData& data = LxOf(handle);
  return data.boardRevision < kRevision13 ? data.signalVariant : 1;
}

uint16_t SelColorModeLx(DeviceHandle& handle, uint16_t word) {
  return SelectColorMode(handle, word, PrepareVariant);
}

void ApplyColourModeLx(DeviceHandle& handle) { ApplyColorModeInForce(handle, PrepareVariant); }

}  // namespace kd
