// An opened bridge: its place on the bus, its register window and its interrupt switch.
#pragma once

#include <atomic>
#include <cstdint>

#include "driver/framework/bridge/display_surface.h"
#include "driver/framework/bridge/memory.h"
#include "driver/framework/bridge/pci.h"
#include "driver/framework/bridge/registers.h"

namespace kd {

struct BusInterface {
  MappedMemory registerWindow{};
  uint16_t irqLine = 0;
  PciLocation location{};
  Owned<RegisterObject> registerObject = nullptr;
  uint32_t savedBar0 = 0;
  std::atomic<bool> intrEnabled = false;
};

// Without a bridge at `locationWord` the first one is taken. A `window` other than 0 moves the
// registers there. Bus mastering is off afterwards.
Status OpenBusInterface(Owned<BusInterface>& bus, uint16_t locationWord, uint32_t window,
                        const DisplaySurface* surface);
// Stops all DMA and gives the bridge its earlier address back.
void CloseBusInterface(Owned<BusInterface> bus);

void SetBusMaster(const BusInterface& bus, bool on);
// Lets the bridge take every field that the board delivers.
void EnableCaptureDma(const BusInterface& bus);

inline bool IntrEnabled(const BusInterface& bus) { return bus.intrEnabled; }
void EnableBoardIntr(BusInterface& bus, uint16_t mask);
void DisableBoardIntr(BusInterface& bus);

}  // namespace kd
