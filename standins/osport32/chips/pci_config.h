// Configuration space, as every PCI function of the model has it.
#pragma once

#include <cstdint>

namespace kdsim {

// By dword.
enum : uint32_t {
  kPciIdentity = 0,  // the device in the high half, the vendor in the low half
  kPciCommand = 1,
  kPciClass = 2,
  kPciLatency = 3,
  kPciBase = 4,
  kPciInterrupt = 15,
};

constexpr uint32_t kPciIoSpace = 0x1;
constexpr uint32_t kPciMemorySpace = 0x2;
constexpr uint32_t kPciBusMaster = 0x4;

constexpr uint32_t kPciHostBridgeClass = 0x06000000;
constexpr uint32_t kPciDisplayClass = 0x03000000;
constexpr uint32_t kPciVideoClass = 0x04000000;  // multimedia, video

constexpr uint32_t kPciLatencyTimer = 0xFF00;
constexpr int kPciLatencyShift = 8;
constexpr uint32_t kPciInterruptLine = 0xFF;
constexpr uint32_t kPciInterruptPinA = 0x100;

constexpr uint32_t PciIdentity(uint16_t vendor, uint16_t device) {
  return uint32_t{device} << 16 | vendor;
}

}  // namespace kdsim
