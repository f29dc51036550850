// Configuration space: a host bridge, the display card and the boards.
#include <cstring>

#include "standins/osport32/chips/pci_config.h"
#include "standins/osport32/layer/exports.h"

namespace kdsim {
namespace {

using Config = decltype(BoardState::pciConfig);

constexpr uint32_t kSlotsPerBus = 32;
constexpr uint32_t kHostBridgeSlot = 0;
constexpr uint16_t kHostBridgeVendor = 0x8086;
constexpr uint16_t kHostBridgeDevice = 0x1237;
constexpr uint32_t kDisplaySlot = 2;
// The low four bits of a memory base address are flags, so a card at 0xE0000000 reads as
// 0xE0000008.
constexpr uint32_t kPrefetchable = 0x8;
constexpr size_t kHeaderSize = 64;

// What a slot's configuration space holds, as a copy, or nothing for an empty slot. Boards are
// looked up first, so one placed in the host bridge's or the card's slot hides it. Words that are
// not listed are 0.
std::optional<Config> ConfigAt(const Computer& computer, uint32_t bus, uint32_t slot) {
  if (const int board = computer.BoardAt(bus, slot); board >= 0) {
    return computer.boards[board]->state.pciConfig;
  }
  // Identity, command, class, latency, first base address.
  if (bus == 0 && slot == kHostBridgeSlot) {
    return Config{PciIdentity(kHostBridgeVendor, kHostBridgeDevice),
                  kPciMemorySpace | kPciBusMaster, kPciHostBridgeClass};
  }
  if (const auto& card = computer.display; bus == 0 && slot == kDisplaySlot && card) {
    return Config{PciIdentity(card->vendor, card->device), kPciIoSpace | kPciMemorySpace,
                  kPciDisplayClass, 0, card->physical | kPrefetchable};
  }
  return std::nullopt;
}

// Calls visit(bus, slot, vendor, device) in bus-major order, without holding the lock.
void ForEachDevice(auto visit) {
  const uint32_t lastBus = Locked()->LastBus();
  for (uint32_t bus = 0; bus <= lastBus; ++bus) {
    for (uint32_t slot = 0; slot < kSlotsPerBus; ++slot) {
      // Each slot takes the lock anew, so `visit` may call a driver's function. The copy outlives
      // the lock, but the machine can change between two slots.
      const auto config = ConfigAt(*Locked(), bus, slot);
      // The vendor is the low half of the first word: 0x12378086 is vendor 0x8086, device 0x1237.
      if (config) visit(bus, slot, config->front() & 0xFFFF, config->front() >> 16);
    }
  }
}

}  // namespace

OS_EXPORT(void) osPrintPciSlots(PrintFunction print) {
  ForEachDevice([&](auto... values) { print("bus %u slot %2u: %04x:%04x\n", values...); });
}

OS_EXPORT(int32_t) osGetPciDeviceCount(void* module) {
  Locked()->ledger.Check(module, Kind::Module, __func__);
  int32_t count = 0;
  ForEachDevice([&](auto...) { ++count; });
  return count;
}

OS_EXPORT(int32_t)
osFindPciDevice(uint32_t vendor, uint32_t device, uint32_t index, uint32_t* bus, uint32_t* slot) {
  uint32_t matches = 0;
  ForEachDevice([&](uint32_t atBus, uint32_t atSlot, uint32_t itsVendor, uint32_t itsDevice) {
    // `matches` grows only for a device of the right identity, and `index` counts from 0. For
    // index 1 the first match compares 0 and is passed over, the second compares 1 and is stored.
    if (itsVendor != vendor || itsDevice != device || matches++ != index) return;
    *bus = atBus;
    *slot = atSlot;
  });
  // If there are too few matches the result is 0, and `bus` and `slot` stay as they were.
  return matches > index;
}

OS_EXPORT(int32_t) osGetLastPciBus(void* owner) {
  const Locked computer;
  CheckOwner(*computer, owner, __func__);
  return static_cast<int32_t>(computer->LastBus());
}

OS_EXPORT(int32_t) osReadPciHeader(void* owner, uint32_t bus, uint32_t slot, void* header) {
  const Locked computer;
  CheckOwner(*computer, owner, __func__);
  const auto config = ConfigAt(*computer, bus, slot);
  // The caller's buffer must have room for 64 bytes. For an empty slot it is left untouched.
  if (config) std::memcpy(header, config->data(), kHeaderSize);
  return config.has_value();
}

OS_EXPORT(uint32_t) osReadPciConfig(void* context, uint32_t bus, uint32_t slot, uint32_t dword) {
  const Locked computer;
  CheckOwner(*computer, context, __func__);
  const auto config = ConfigAt(*computer, bus, slot);
  // `dword` counts words, not bytes: 4 is the first base address. An empty slot or an index above
  // 63 reads as all ones.
  return config && dword < config->size() ? (*config)[dword] : UINT32_MAX;
}

OS_EXPORT(void)
osWritePciConfig(void* context, uint32_t bus, uint32_t slot, uint32_t dword, uint32_t value) {
  const Locked computer;
  CheckOwner(*computer, context, __func__);
  // Writes to the host bridge, the display card or an empty slot have no effect.
  if (const int board = computer->BoardAt(bus, slot); board >= 0) {
    computer->boards[board]->bridge.WriteConfig(dword, value);
    // The write may have changed whether the bridge answers memory accesses, so the next register
    // access must search for its window again.
    computer->lastWindow = {};
  }
}

}  // namespace kdsim
