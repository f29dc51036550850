// The state that the framework keeps for a board. Each driver derives its own record from it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "driver/framework/base/platform.h"
#include "driver/framework/bridge/hardware_resources.h"

namespace kd {

constexpr int kBankCount = 50;

struct BankEntry {
  BankAccess access;
  // The memory that the bank must not leave; null for a host's absolute address.
  const MemoryDescriptor* memory;
};

struct WorkerThreadState {
  platform::Thread* thread = nullptr;
  std::atomic<void*> event = nullptr;
  std::atomic<DeviceHandle*> request = nullptr;  // who asked for a frame that is not yet begun
  std::atomic<DeviceHandle*> inUse = nullptr;    // whose slots the worker is calling
};

struct BoardData {
  Owned<HardwareResources> hardware = nullptr;
  BoardInfoRecord boardRecord{};
  double boardRevision = 0;
  double boardRevisionOption = 0;  // 0: not given
  char logDevice[130] = {};
  alignas(uint32_t) std::array<BankEntry, kBankCount> banks{};
  alignas(uint32_t) AcquireDef acquireDef{};
  std::atomic<bool> continuousSnap = false;
  bool spreadWindow = false;
  bool initialised = false;

  OsModule* osModule = nullptr;
  bool kernelRunning = true;
  std::atomic<int32_t> interruptId = 0;       // 0: not connected
  std::atomic<int32_t> interruptWaiters = 0;  // threads inside WaitForIntr
  uint16_t interruptMask = 0;

  WorkerThreadState worker{};
  std::atomic<bool> closing = false;  // tells the worker to give up whatever it waits for
  BoardData* next = nullptr;          // in the list of this library's boards
};
static_assert(offsetof(BoardData, hardware) == offsetof(KdBoardData, hardware));

// Mode 0 of SETSCALERMODE on every board. Returns the previous flag.
inline bool SetSpreadWindow(BoardData& data, uint32_t value) {
  return value == KD_QUERY ? data.spreadWindow : std::exchange(data.spreadWindow, value != 0);
}

// Null after a failed open.
inline BoardData* FindBoardData(const DeviceHandle& handle) {
  return handle.block ? reinterpret_cast<BoardData*>(handle.block->boardData) : nullptr;
}

// Null also before INITBOARD, and when that got no further than the bridge.
inline HardwareResources* FindHardware(const DeviceHandle& handle) {
  const BoardData* data = FindBoardData(handle);
  HardwareResources* hardware = data ? data->hardware.get() : nullptr;
  return hardware && hardware->captureProgram ? hardware : nullptr;
}

// What a handler can ask for when it is installed; see Install.
inline bool HasBoardData(const DeviceHandle& handle) { return FindBoardData(handle) != nullptr; }
inline bool HasHardware(const DeviceHandle& handle) { return FindHardware(handle) != nullptr; }

inline bool IsInitialised(const DeviceHandle& handle) {
  return HasBoardData(handle) && FindBoardData(handle)->initialised;
}

// For code that has made sure of them.
inline BoardData& DataOf(const DeviceHandle& handle) {
  return *reinterpret_cast<BoardData*>(handle.block->boardData);
}
inline HardwareResources& HardwareOf(const DeviceHandle& handle) {
  return *DataOf(handle).hardware;
}
inline RegisterObject& RegistersOf(const DeviceHandle& handle) {
  return HardwareOf(handle).Registers();
}

}  // namespace kd
