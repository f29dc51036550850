// A board's data from library initialisation to CLOSEBOARD.
#pragma once

#include "driver/framework/base/platform.h"
#include "tessara.h"

namespace kd {

// False when memory runs out.
bool CreateBoardData(DeviceHandle& handle);
// Ends the threads and frees all that the board has acquired, however far it got.
void ReleaseBoard(DeviceHandle& handle);

// Releases the board when its last handle is being closed.
void CloseBoard(DeviceHandle& handle);

// Of every board of this library.
void EndAllThreads(EntryReason reason);
void StopAllDma();

}  // namespace kd
