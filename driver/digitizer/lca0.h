// The registers of LCA 0, the FPGA that controls the acquisition.
#pragma once

#include "driver/chips/lca.h"
#include "driver/chips/sport.h"
#include "driver/digitizer/digitizer.h"

namespace kd {

inline constexpr LcaWiring kLca0Wiring{.designName = "PCILX-LCA-02",
                                       .registerBase = 0x10,
                                       .stride = 2,
                                       .dataPortOffset = 8,
                                       .pins = kLca0Pins};

// Register 0 of either LCA is its control register.
constexpr ChipField ControlBits(uint16_t mask) { return RegisterBits(0, mask, kLcaShadow); }

constexpr ChipField kWholeControl = ControlBits(0xFFFF);
constexpr ChipField kAcquireEnable = ControlBits(0x001);
constexpr ChipField kSyncPolarityHigh = ControlBits(0x002);
constexpr ChipField kClockPolarity = ControlBits(0x004);
constexpr ChipField kSyncPolarityLow = ControlBits(0x010);
constexpr ChipField kTimingRuns = ControlBits(0x020);  // clear: the timing RAMs can be reached
constexpr ChipField kStartWait = ControlBits(0x040);
constexpr ChipField kSeparateSync = ControlBits(0x080);
constexpr ChipField kClockOption = ControlBits(0x100);
constexpr ChipField kFieldRequest = ControlBits(0x600);
constexpr ChipField kTriggerOff = ControlBits(0x800);

// The driver only ever clears these three.
constexpr ChipField kAbortRegister = WholeRegister(5);
constexpr ChipField kTriggerRegister = WholeRegister(6);
constexpr ChipField kSpareRegister = WholeRegister(7);

// Status words and timing RAM access bypass the chip object and its shadow.
constexpr uint8_t Lca0Device(uint8_t reg) {
  return kLca0Wiring.registerBase + reg * kLca0Wiring.stride;
}
constexpr uint8_t kControlDevice = Lca0Device(0);
constexpr uint8_t kSignalStatusDevice = Lca0Device(1);
constexpr uint8_t kCounterDevice = Lca0Device(2);
constexpr uint8_t kCaptureStatusDevice = Lca0Device(3);

// Bits of the capture status.
constexpr uint16_t kCapturing = 0x100;
constexpr uint16_t kRequestsPending = 0x600;

inline ChipObject& Lca0Of(const DeviceHandle& handle) {
  return *DigitizerOf(handle).chips[kDigitizerBoard.lca0Chip];
}

inline void WriteLca0Field(DeviceHandle& handle, ChipField field, uint16_t value) {
  WriteChip(handle, Lca0Of(handle), field, value);
}

inline uint16_t ReadLca0Field(DeviceHandle& handle, ChipField field) {
  return ReadChip(handle, Lca0Of(handle), field);
}

}  // namespace kd
