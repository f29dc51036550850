#include "driver/framework/device/worker.h"

#include <algorithm>

#include "driver/framework/commands/slots.h"
#include "driver/framework/image/banks.h"

namespace kd {
namespace {

constexpr uint32_t kPollMilliseconds = 10;
constexpr int kMarkerPolls = 1000;

// The frame has arrived when this word, put near the end of both fields, is overwritten.
constexpr uint8_t kMarker[] = {0x00, 0xFF};
constexpr int32_t kMarkerRowsFromEnd = 5;

using Marker = volatile uint8_t*;

// Null when the row is not there.
Marker MarkRow(DeviceHandle& handle, int32_t row) {
  uint8_t* address = CallSlot<Slot::GetRowAdr>(handle, 0, row);
  if (!address || !StaysInImageMemory(handle, address, sizeof kMarker)) return nullptr;
  Marker marker = address;
  marker[0] = kMarker[0];
  marker[1] = kMarker[1];
  return marker;
}

bool IsIntact(Marker marker) {
  return marker && marker[0] == kMarker[0] && marker[1] == kMarker[1];
}

// No markers when the snap requested no field: nothing would overwrite them.
std::array<Marker, 2> SnapAndMark(DeviceHandle& handle) {
  if (CallSlot<Slot::SingleSnap>(handle, 0) != kSnapDone) return {};
  AcquireDef definition{};
  CallSlot<Slot::GetAcquireDef>(handle, &definition);
  const int32_t row =
      std::max(definition.fieldsPerFrame * definition.lines[0] - kMarkerRowsFromEnd, 0);
  return {MarkRow(handle, row), MarkRow(handle, row + 1)};
}

void ServeRequest(BoardData& data) {
  WorkerThreadState& worker = data.worker;
  DeviceHandle* handle = worker.request;
  // In this order, the handle is never in neither place.
  worker.inUse = handle;
  if (!handle || !worker.request.compare_exchange_strong(handle, nullptr)) {
    worker.inUse = nullptr;
    return;
  }
  const std::array<Marker, 2> markers = SnapAndMark(*handle);
  worker.inUse = nullptr;

  for (int poll = 0; poll < kMarkerPolls && !data.closing; ++poll) {
    if (std::ranges::none_of(markers, IsIntact)) break;
    platform::Sleep(kPollMilliseconds);
  }
  if (void* event = worker.event; event && !data.closing) platform::SignalEvent(event);
}

void WorkerThreadProc(void* boardData) {
  BoardData& data = *static_cast<BoardData*>(boardData);
  while (!data.closing) {
    ServeRequest(data);
    platform::Sleep(kPollMilliseconds);
  }
}

}  // namespace

void StartWorkerThread(DeviceHandle& handle) {
  BoardData& data = DataOf(handle);
  data.worker.thread = platform::StartThread(WorkerThreadProc, &data, platform::Priority::Normal);
  if (!data.worker.thread) SetErrorIfNone(handle, ErrorCode::OutOfMemory);
}

void StopWorkerThread(BoardData& data) {
  data.closing = true;
  if (data.worker.thread) platform::JoinThread(std::exchange(data.worker.thread, nullptr));
}

int32_t RequestSnapEvent(DeviceHandle& handle, void* event) {
  WorkerThreadState& worker = DataOf(handle).worker;
  worker.event = event;
  const bool cleared = platform::ClearEvent(event);
  worker.request = &handle;
  return cleared;
}

void WaitUntilWorkerIsDoneWith(BoardData& data, const DeviceHandle& handle) {
  const WorkerThreadState& worker = data.worker;
  while (worker.thread && (worker.request == &handle || worker.inUse == &handle)) {
    if (platform::WaitForThread(worker.thread, 1)) break;
  }
}

}  // namespace kd
