// The data that all processes share which load the same driver file.
#pragma once

#include <atomic>
#include <cstdint>

#include "tessara.h"

namespace kd {

constexpr int kCachedBoards = 16;

struct BoardInfoCacheEntry {
  BoardInfoRecord record;
  std::atomic<int32_t> valid;
  int32_t bus;
  int32_t slot;
};

struct SharedSection {
  // While it is set, another process may be using a board's serial bus.
  std::atomic<int32_t> initInProgress;
  int32_t reserved;
  BoardInfoCacheEntry boards[kCachedBoards];
  DeviceHandle* lastHandle;
};

extern SharedSection sharedSection;

// The process that SharedSection::lastHandle belongs to; addresses repeat between processes.
extern uint32_t lastHandleOwner;

}  // namespace kd
