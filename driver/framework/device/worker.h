// The worker thread: it snaps a frame on request and signals the host's event when it is there.
#pragma once

#include "driver/framework/board/board_data.h"

namespace kd {

// What SINGLESNAP returns once it has requested the fields of a frame and, if it waits, seen them
// arrive. A snap that requests none returns its error code.
constexpr int32_t kSnapDone = 1;

// Sets error 1 when there is no thread to be had.
void StartWorkerThread(DeviceHandle& handle);
// Drops a request that is under way.
void StopWorkerThread(BoardData& data);

// The snap runs on the handle that asked for it, and its errors go there.
int32_t RequestSnapEvent(DeviceHandle& handle, void* event);

// Afterwards the handle may be freed; its request is served all the same.
void WaitUntilWorkerIsDoneWith(BoardData& data, const DeviceHandle& handle);

}  // namespace kd
