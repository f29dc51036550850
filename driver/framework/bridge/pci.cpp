#include "driver/framework/bridge/pci.h"

#include "driver/framework/base/log.h"

namespace kd {
namespace {

constexpr int kSlotsPerBus = 32;

// Board numbers have always left out bus 15 and slot 31.
constexpr int kNumberedBuses = 15;
constexpr int kNumberedSlots = 31;

constexpr unsigned ShiftOf(uint16_t offset) { return offset % 4 * 8; }

}  // namespace

// Without the layer's context configuration space is out of reach, and reads as a bus where
// nothing answers.
uint32_t PciReadConfigDword(PciLocation at, uint16_t offset) {
  constexpr uint32_t kNoAnswer = 0xFFFFFFFF;
  void* context = osGetContext();
  return context ? osReadPciConfig(context, at.bus, at.slot, offset / 4) : kNoAnswer;
}

uint8_t PciReadConfigByte(PciLocation at, uint16_t offset) {
  return PciReadConfigDword(at, offset) >> ShiftOf(offset);
}

uint16_t PciReadConfigWord(PciLocation at, uint16_t offset) {
  return PciReadConfigDword(at, offset) >> ShiftOf(offset);
}

void PciWriteConfigDword(PciLocation at, uint16_t offset, uint32_t value) {
  if (void* context = osGetContext()) osWritePciConfig(context, at.bus, at.slot, offset / 4, value);
}

uint32_t PciWriteConfigMasked(PciLocation at, uint16_t offset, uint32_t mask, uint32_t value) {
  const uint32_t old = PciReadConfigDword(at, offset);
  PciWriteConfigDword(at, offset, (old & ~mask) | (value & mask));
  return old;
}

uint8_t PciWriteConfigByte(PciLocation at, uint16_t offset, uint8_t value) {
  const uint32_t old = PciWriteConfigMasked(at, offset, 0xFFu << ShiftOf(offset),
                                            uint32_t{value} << ShiftOf(offset));
  return old >> ShiftOf(offset);
}

void PciWriteConfigWord(PciLocation at, uint16_t offset, uint16_t value) {
  PciWriteConfigMasked(at, offset, 0xFFFFu << ShiftOf(offset), uint32_t{value} << ShiftOf(offset));
}

Status FindBoardNumber(OsModule* module, int32_t number, PciLocation& location) {
  Status status = Status::PciDeviceNotFound;
  int32_t index = 0;
  ForEachPciDevice(module, kNumberedBuses, kNumberedSlots, [&](PciLocation at, const auto& header) {
    if (!IsBridge(header) || index++ != number) return true;
    location = at;
    status = Status::Ok;
    return false;
  });
  if (Failed(status)) LogPrint("qx number %d not found !\n", number);
  return status;
}

int32_t BoardIndexAt(OsModule* module, PciLocation location) {
  int32_t index = 0;
  ForEachPciDevice(module, kNumberedBuses, kNumberedSlots, [&](PciLocation at, const auto& header) {
    if (!IsBridge(header)) return true;
    if (at == location) return false;
    ++index;
    return true;
  });
  return index;
}

std::optional<uint32_t> FindFreeMemoryWindow(OsModule* module, uint32_t size) {
  constexpr uint32_t kFloor = 0x10000000;
  std::optional<uint32_t> lowest;
  const int buses = osGetLastPciBus(module) + 1;
  ForEachPciDevice(module, buses, kSlotsPerBus, [&](PciLocation, const OsPciHeader& header) {
    for (const uint32_t value : header.baseAddresses) {
      if (value == 0) break;
      const uint32_t address = BaseAddressOf(value);
      if (address > kFloor && (!lowest || address < *lowest)) lowest = address;
    }
    return true;
  });
  if (!lowest) return std::nullopt;
  // A base address register cannot hold an address that is not aligned to its window.
  const uint32_t window = (*lowest - size) / size * size;
  return window > kFloor ? std::optional(window) : std::nullopt;
}

}  // namespace kd
