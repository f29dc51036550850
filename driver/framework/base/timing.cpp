#include "driver/framework/base/timing.h"

#include "driver/framework/base/log.h"

namespace kd {

void WaitTicks(uint32_t ticks) {
  const uint32_t start = osGetTickCount();
  while (TicksSince(start) < ticks) continue;
}

uint32_t WaitTimerTick() {
  constexpr int32_t kMaxPolls = 10'000'000;
  const uint32_t start = osGetTickCount();
  for (int32_t poll = 0; poll < kMaxPolls; ++poll) {
    if (const uint32_t now = osGetTickCount(); now != start) return now;
  }
  LogPrint("- error : no timer ticks happened !\n");
  return start;
}

}  // namespace kd
