#include "driver/framework/device/board_lifetime.h"

#include "driver/framework/base/log.h"
#include "driver/framework/board/board_driver.h"
#include "driver/framework/device/interrupts.h"
#include "driver/framework/device/worker.h"
#include "driver/framework/image/lut_generators.h"

namespace kd {
namespace {

constinit BoardData* boards = nullptr;

void Unlist(const BoardData& data) {
  BoardData** link = &boards;
  while (*link != &data) link = &(*link)->next;
  *link = data.next;
}

void EndThreads(BoardData& data) {
  StopWorkerThread(data);
  if (kBoardDriver.endThreads) kBoardDriver.endThreads(data, nullptr);
}

}  // namespace

bool CreateBoardData(DeviceHandle& handle) {
  BoardData* data = kBoardDriver.newBoardData();
  handle.block->boardData = reinterpret_cast<KdBoardData*>(data);
  if (!data) return false;
  data->next = std::exchange(boards, data);
  return true;
}

void ReleaseBoard(DeviceHandle& handle) {
  BoardData& data = DataOf(handle);
  EndThreads(data);
  const bool unused = UnhookInterrupt(handle);
  FreeHardwareResources(std::move(data.hardware));
  if (data.osModule) osCloseModule(std::exchange(data.osModule, nullptr));
  FreeLutBuffers(*handle.block);
  handle.block->boardData = nullptr;
  Unlist(data);
  // A host's thread that is still waiting for the interrupt will write to the record. Losing that
  // memory is the lesser evil.
  if (unused) kBoardDriver.deleteBoardData(&data);
}

void CloseBoard(DeviceHandle& handle) {
  EnableLogOutput(true);
  BoardData* data = FindBoardData(handle);
  if (!data) return;
  if (handle.block->refCount == 0) return ReleaseBoard(handle);

  // The board goes on, but this handle may be about to be freed.
  WaitUntilWorkerIsDoneWith(*data, handle);
  if (kBoardDriver.endThreads) kBoardDriver.endThreads(*data, &handle);
}

void EndAllThreads(EntryReason reason) {
  for (BoardData* data = boards; data; data = data->next) {
    EndThreads(*data);
    // The system has ended every other thread, wherever it was.
    if (reason == EntryReason::ProcessExit) data->interruptWaiters = 0;
  }
}

void StopAllDma() {
  for (const BoardData* data = boards; data; data = data->next) {
    if (data->hardware && data->hardware->busInterface) {
      SetBusMaster(*data->hardware->busInterface, false);
    }
  }
}

}  // namespace kd
