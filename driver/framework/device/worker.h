// The worker thread: it snaps a frame on request and signals the host's event when it is there.
#pragma once

#include "driver/framework/board/board_data.h"

namespace kd {

// Sets error 1 when there is no thread to be had.
void StartWorkerThread(DeviceHandle& handle);
// Drops a request that is under way.
void StopWorkerThread(BoardData& data);

// The snap runs on the handle that asked for it, and its errors go there.
int32_t RequestSnapEvent(DeviceHandle& handle, void* event);

// Afterwards the handle may be freed; its request is served all the same.
void WaitUntilWorkerIsDoneWith(BoardData& data, const DeviceHandle& handle);

}  // namespace kd
