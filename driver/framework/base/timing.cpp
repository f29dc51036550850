#include "driver/framework/base/timing.h"

#include <optional>

#include "driver/framework/base/log.h"

namespace kd {

namespace {

// The value after `tick`, or nothing when the tick stands still.
std::optional<uint32_t> NextTick(uint32_t tick) {
  constexpr int32_t kMaxPolls = 10'000'000;
  for (int32_t poll = 0; poll < kMaxPolls; ++poll) {
    if (const uint32_t now = osGetTickCount(); now != tick) return now;
  }
  LogPrint("- error : no timer ticks happened !\n");
  return std::nullopt;
}

}  // namespace

void WaitTicks(uint32_t ticks) {
  const uint32_t start = osGetTickCount();
  for (uint32_t now = start; now - start < ticks;) {
    const std::optional<uint32_t> next = NextTick(now);
    if (!next) return;
    now = *next;
  }
}

uint32_t WaitTimerTick() {
  const uint32_t start = osGetTickCount();
  return NextTick(start).value_or(start);
}

}  // namespace kd
