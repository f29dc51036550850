// INITBOARD, the same sequence for every board; kBoardDriver has the steps that differ.
#pragma once

#include "tessara.h"

namespace kd {

// Does nothing the second time. After an abort the handle can only be closed.
void InitBoard(DeviceHandle& handle);

}  // namespace kd
