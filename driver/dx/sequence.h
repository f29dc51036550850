// Sequence capture: consecutive frames into a list of buffers. The bridge captures continuously,
// and as each frame's first field begins, its addresses move on to the next buffer.
#pragma once

#include "driver/framework/board/board_data.h"

namespace kd {

void InstallSequenceCommands(DeviceHandle& handle);

// Stops the sequence thread and waits for it, if it uses `handle` or that is null.
void EndSequence(BoardData& data, const DeviceHandle* handle);

}  // namespace kd
