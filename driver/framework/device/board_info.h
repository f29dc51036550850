// Board records without an open device: the cache between processes behind kdGetBoardInfo.
#pragma once

#include <cstdint>

#include "driver/framework/bridge/pci.h"

namespace kd {

// A board number beyond the cache stores nothing.
void CacheBoardInfo(int32_t board, const BoardInfoRecord& record, PciLocation location);

}  // namespace kd
