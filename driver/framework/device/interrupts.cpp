#include "driver/framework/device/interrupts.h"

#include "driver/framework/base/timing.h"
#include "driver/framework/commands/slots.h"

namespace kd {
namespace {

constexpr uint16_t kAllEvents = KD_INTR_EVEN_END | KD_INTR_ODD_END | KD_INTR_FIELD_BEGIN;
constexpr uint32_t kNotEnabled = 0x80000000;

// Kept for hosts that set them; the driver never calls one.
struct IntrCallback {
  DeviceHandle* owner;
  uint32_t callback;
};

constinit std::array<IntrCallback, 3> callbacks{};

// What SELINTR enables: the mask that any board of this library was given last.
constinit std::atomic<uint16_t> currentMask = 0;

void EnableInterrupt(DeviceHandle& handle, BoardData& data, BusInterface& bus) {
  if (!data.kernelRunning) {
    return SetErrorIfNone(handle, ErrorCode::Interrupt,
                          "init interrupt not possible, Kernel isn't running");
  }
  // A second connection would never be disconnected.
  if (data.interruptId == 0) {
    data.interruptId = osConnectInterrupt(data.osModule, handle.block->deviceType, bus.location.bus,
                                          bus.location.slot);
  }
  if (data.interruptId == 0) {
    return SetErrorIfNone(handle, ErrorCode::Interrupt, "init interrupt not possible, isrid == 0");
  }
  EnableBoardIntr(bus, currentMask);
}

uint16_t SelIntr(DeviceHandle& handle, uint16_t enable) {
  if (!HasHardware(handle)) return 0;
  BusInterface& bus = *HardwareOf(handle).busInterface;
  const bool previous = IntrEnabled(bus);
  if (enable == 0) {
    DisconnectInterrupt(DataOf(handle));
  } else if (enable != KD_QUERY) {
    EnableInterrupt(handle, DataOf(handle), bus);
  }
  return previous;
}

uint16_t SelIRQNr(DeviceHandle& handle, uint16_t line) {
  if (line != KD_QUERY) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument, "SelIRQNr(%d) - setting not possible", line);
  }
  return HasHardware(handle) ? HardwareOf(handle).busInterface->irqLine : 0;
}

int32_t SetIntrCallback(DeviceHandle& handle, uint8_t index, uint32_t callback) {
  if (index >= callbacks.size()) return 0;
  callbacks[index] = {&handle, callback};
  return 1;
}

uint16_t SetIntrMask(DeviceHandle& handle, uint16_t mask) {
  BoardData* data = FindBoardData(handle);
  const uint16_t previous = data ? data->interruptMask : 0;
  if (mask == KD_QUERY || !HasHardware(handle)) return previous;
  currentMask = data->interruptMask = mask & kAllEvents;
  if (IntrEnabled(*data->hardware->busInterface)) {
    WriteIntrMask(RegistersOf(handle), data->interruptMask);
  }
  return previous;
}

// Another thread may close the handle meanwhile. Only the board data waits for this one.
uint32_t WaitForIntr(DeviceHandle& handle, uint16_t a, uint16_t b) {
  BoardData* data = FindBoardData(handle);
  if (!data) return kNotEnabled;
  ++data->interruptWaiters;
  uint32_t result = kNotEnabled;
  if (HasHardware(handle) && IntrEnabled(*data->hardware->busInterface)) {
    result = osWaitInterrupt(data->osModule, data->interruptId, a, b, 0);
  }
  --data->interruptWaiters;
  return result;
}

}  // namespace

void InstallIntrCommands(DeviceHandle& handle) {
  Install<Slot::SelIntr, SelIntr>(handle);
  Install<Slot::SelIRQNr, SelIRQNr>(handle);
  Install<Slot::SetIntrCallback, SetIntrCallback>(handle);
  Install<Slot::SetIntrMask, SetIntrMask>(handle);
  Install<Slot::WaitForIntr, WaitForIntr>(handle);
}

void InitIntrCallbacks(DeviceHandle& handle) {
  currentMask = 0;
  callbacks.fill({&handle, 0});
}

void DisconnectInterrupt(BoardData& data) {
  DisableBoardIntr(*data.hardware->busInterface);
  if (const int32_t id = data.interruptId.exchange(0)) osDisconnectInterrupt(data.osModule, id);
}

bool UnhookInterrupt(DeviceHandle& handle) {
  constexpr int kRounds = 20;
  constexpr uint32_t kRoundMilliseconds = 100;
  const BoardData& data = DataOf(handle);
  if (data.interruptId != 0) CallSlot<Slot::SelIntr>(handle, 0);
  for (int round = 0; round < kRounds && data.interruptWaiters > 0; ++round) {
    const Timeout timeout(kRoundMilliseconds);
    // The waiter needs the processor to leave.
    for (uint32_t slept = 0; slept < kRoundMilliseconds; ++slept) {
      if (data.interruptWaiters == 0 || timeout.Elapsed()) break;
      platform::Sleep(1);
    }
  }
  return data.interruptWaiters == 0;
}

}  // namespace kd
