// PCI configuration space, and the searches for boards and for a free memory window.
#pragma once

#include <cstdint>
#include <optional>

#include "driver/framework/base/errors.h"
#include "driver/framework/base/osport.h"

namespace kd {

constexpr uint16_t kBridgeVendor = 0x8086;
constexpr uint16_t kBridgeDevice = 0x1223;

// Byte offsets in the configuration header.
constexpr uint16_t kPciVendor = 0x00;
constexpr uint16_t kPciDevice = 0x02;
constexpr uint16_t kPciCommand = 0x04;
constexpr uint16_t kPciLatency = 0x0D;
constexpr uint16_t kPciBaseAddress0 = 0x10;
constexpr uint16_t kPciInterruptLine = 0x3C;

// Bits of the command register.
constexpr uint16_t kPciMemorySpace = 0x0002;
constexpr uint16_t kPciBusMaster = 0x0004;

struct PciLocation {
  uint16_t bus;
  uint16_t slot;

  // Hosts know a location as bus * 256 + slot, where 0 means none.
  static constexpr PciLocation FromWord(uint16_t word) {
    return {static_cast<uint16_t>(word >> 8), static_cast<uint16_t>(word & 0xFF)};
  }
  constexpr uint16_t Word() const { return bus * 256 + slot; }
  constexpr bool operator==(const PciLocation&) const = default;
};

// The address in a base address register, without its four flag bits.
constexpr uint32_t BaseAddressOf(uint32_t value) { return value & ~0xFu; }

constexpr bool IsBridge(const OsPciHeader& header) {
  return header.vendor == kBridgeVendor && header.device == kBridgeDevice;
}

uint8_t PciReadConfigByte(PciLocation at, uint16_t offset);
uint16_t PciReadConfigWord(PciLocation at, uint16_t offset);
uint32_t PciReadConfigDword(PciLocation at, uint16_t offset);
void PciWriteConfigWord(PciLocation at, uint16_t offset, uint16_t value);
void PciWriteConfigDword(PciLocation at, uint16_t offset, uint32_t value);
// Returns the dword as it was.
uint32_t PciWriteConfigMasked(PciLocation at, uint16_t offset, uint32_t mask, uint32_t value);
// Returns the byte as it was.
uint8_t PciWriteConfigByte(PciLocation at, uint16_t offset, uint8_t value);

// Calls visit(location, header) for each device that answers, in bus order, until it returns false.
template <typename Visit>
void ForEachPciDevice(void* owner, int buses, int slots, Visit visit) {
  for (int bus = 0; bus < buses; ++bus) {
    for (int slot = 0; slot < slots; ++slot) {
      OsPciHeader header{};
      if (!osReadPciHeader(owner, bus, slot, &header)) continue;
      const PciLocation at{static_cast<uint16_t>(bus), static_cast<uint16_t>(slot)};
      if (!visit(at, header)) return;
    }
  }
}

// Boards are numbered from 0 in bus order.
Status FindBoardNumber(OsModule* module, int32_t number, PciLocation& location);
// The number of boards when there is none at that location.
int32_t BoardIndexAt(OsModule* module, PciLocation location);

// `size` bytes just below the lowest memory region above 256 MB.
std::optional<uint32_t> FindFreeMemoryWindow(OsModule* module, uint32_t size);

}  // namespace kd
