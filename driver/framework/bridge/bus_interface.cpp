/*
 * Finds a bridge on the PCI bus, gives its registers an address, maps them, and later switches bus
 * mastering and interrupts. Opening works on a local object that reaches the caller only after the
 * last step. Closing silences the bridge through its registers first and restores the old address
 * last, because the mapped window stops reaching the registers once the address moves.
 */
#include "driver/framework/bridge/bus_interface.h"

#include "driver/framework/bridge/control.h"

namespace kd {
namespace {

std::optional<PciLocation> FindBridge(uint16_t locationWord) {
  if (locationWord != 0) {
    const PciLocation given = PciLocation::FromWord(locationWord);
    const uint16_t vendor = PciReadConfigWord(given, kPciVendor);
    const uint16_t device = PciReadConfigWord(given, kPciDevice);
    if (vendor == kBridgeVendor && device == kBridgeDevice) return given;
  }
  uint32_t bus = 0;
  uint32_t slot = 0;
  if (!osFindPciDevice(kBridgeVendor, kBridgeDevice, 0, &bus, &slot)) return std::nullopt;
  return PciLocation{static_cast<uint16_t>(bus), static_cast<uint16_t>(slot)};
}

// Returns where the registers are now, 0 when the bridge has no address.
uint32_t PlaceWindow(PciLocation at, uint32_t window, const DisplaySurface* surface) {
  if (window == 0) {
    window = BaseAddressOf(PciReadConfigDword(at, kPciBaseAddress0));
    // An address that needs no move is returned without a write; one that SkipS3Aperture has moved
    // falls through to the write below.
    if (window == 0 || !SkipS3Aperture(surface, window)) return window;
  }
  PciWriteConfigDword(at, kPciBaseAddress0, window);
  return window;
}

Status MapRegisters(BusInterface& bus, uint32_t window) {
  if (!bus.registerWindow.Map(window, kRegisterWindowSize)) return Status::RegisterBaseUndefined;
  bus.registerObject = CreateRegisterObject(bus.registerWindow.Area().linear);
  return bus.registerObject ? Status::Ok : Status::OutOfMemory;
}

}  // namespace

Status OpenBusInterface(Owned<BusInterface>& bus, uint16_t locationWord, uint32_t window,
                        const DisplaySurface* surface) {
  Owned<BusInterface> opened = Make<BusInterface>();
  if (!opened) return Status::OutOfMemory;
  const std::optional<PciLocation> at = FindBridge(locationWord);
  if (!at) return Status::PciDeviceNotFound;
  opened->location = *at;
  opened->savedBar0 = PciReadConfigDword(*at, kPciBaseAddress0);

  window = PlaceWindow(*at, window, surface);
  // The whole command word is replaced, so bus mastering goes off, even when no address was found
  // and the next line gives up.
  PciWriteConfigWord(*at, kPciCommand, kPciMemorySpace);
  if (window == 0) return Status::RegisterBaseUndefined;
  if (const Status status = MapRegisters(*opened, window); Failed(status)) {
    PciWriteConfigDword(*at, kPciBaseAddress0, opened->savedBar0);
    return status;
  }
  opened->irqLine = PciReadConfigByte(*at, kPciInterruptLine);
  bus = std::move(opened);
  return Status::Ok;
}

void CloseBusInterface(Owned<BusInterface> bus) {
  if (!bus) return;
  DisableBoardIntr(*bus);
  WriteField(*bus->registerObject, Field::CAP_CONT, 0);
  SetBusMaster(*bus, false);
  PciWriteConfigDword(bus->location, kPciBaseAddress0, bus->savedBar0);
}

void SetBusMaster(const BusInterface& bus, bool on) {
  PciWriteConfigMasked(bus.location, kPciCommand, kPciBusMaster, on ? kPciBusMaster : 0);
}

void EnableCaptureDma(const BusInterface& bus) {
  WriteField(*bus.registerObject, Field::CAP_CONT, kBothFields);
  SetBusMaster(bus, true);
}

void EnableBoardIntr(BusInterface& bus, uint16_t mask) {
  // Set before the mask is written, so code that an interrupt starts at once already finds
  // IntrEnabled true.
  bus.intrEnabled = true;
  WriteIntrMask(*bus.registerObject, mask);
}

void DisableBoardIntr(BusInterface& bus) {
  // The exchange lets one of several concurrent callers do the write, and none when interrupts
  // were never enabled.
  if (bus.intrEnabled.exchange(false)) WriteIntrMask(*bus.registerObject, 0);
}

}  // namespace kd
