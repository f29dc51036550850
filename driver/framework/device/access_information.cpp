#include "driver/framework/device/access_information.h"

#include "driver/framework/base/log.h"

namespace kd {
namespace {

void LogMemoryArea(const MemoryDescriptor& area, const char* name) {
  LogPrint("%s - Physical: $%08lx, Ptr: %08lx, Size: $%06lx=%ld\n", name,
           static_cast<unsigned long>(area.physical), reinterpret_cast<unsigned long>(area.linear),
           static_cast<unsigned long>(area.length), static_cast<long>(area.length));
}

void Publish(DeviceHandle& handle, int index, const MemoryDescriptor& area, const char* name) {
  handle.accessLinear[index] = area.linear;
  handle.accessSize[index] = area.length;
  handle.accessPhysical[index] = area.physical;
  LogMemoryArea(area, name);
}

void LogDisplay(const DisplaySurface& surface) {
  const OsSurface& record = surface.record;
  LogPrint("  %d x %d x %d bpp, VEN/DEV-ID = $%04x/$%04x\n", record.width, record.height,
           record.bitsPerPixel, record.vendor, record.device);
  LogPrint("  grab to display : ");
  if (surface.colorFormat == ColorFormat::Rgb16) LogPrint("RGB (15/16bits/pixel)\n");
  if (surface.colorFormat == ColorFormat::Rgb32) LogPrint("RGB (32bits/pixel)\n");
  if (surface.colorFormat == ColorFormat::Grey) LogPrint("gray scale\n");
}

}  // namespace

void LogAccessInformation(DeviceHandle& handle, const HardwareResources& hardware) {
  LogPrint("\n****** Access Information ******\n");
  if (hardware.captureProgram) {
    Publish(handle, KD_ACCESS_CAPTURE, *hardware.captureProgram->target, "DMA-Buffer");
  } else {
    LogPrint("* no capture buffer\n");
  }
  if (hardware.displayProgram) {
    Publish(handle, KD_ACCESS_DISPLAY, *hardware.displayProgram->target, "Display   ");
    LogDisplay(*hardware.displaySurface);
  } else {
    LogPrint("* no display access\n");
  }
  if (const BusInterface* bus = hardware.busInterface.get()) {
    handle.accessLinear[KD_ACCESS_REGISTERS] = bus->registerWindow.Area().linear;
    LogMemoryArea(bus->registerWindow.Area(), "BUS-Interf");
    LogPrint("  IRQ = %d, Bridge/Slot = %d/%d\n", bus->irqLine, bus->location.bus,
             bus->location.slot);
  } else {
    LogPrint("* no bus interface\n");
  }
  LogPrint("\nTessara-Qx Board is initialized.\n");
}

}  // namespace kd
