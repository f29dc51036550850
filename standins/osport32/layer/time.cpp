// The tick, delays and timers. All of them advance the clock instead of waiting for it.
#include <algorithm>

#include "standins/osport32/layer/exports.h"

namespace kdsim {

OS_EXPORT(uint32_t) osGetTickCount() {
  const Locked computer;
  computer->Advance(kTickPollCost);
  if (computer->faults.frozenTick) return computer->firstTick;
  return computer->firstTick + static_cast<uint32_t>(computer->now / kMillisecond);
}

OS_EXPORT(void) osDelay(uint32_t microseconds) { Locked()->Advance(microseconds * kMicrosecond); }

OS_EXPORT(void*) osStartTimeout(uint32_t milliseconds) {
  const Locked computer;
  Item* timer = computer->ledger.Open(Kind::Timer);
  if (timer) {
    timer->started = computer->now;
    timer->deadline = computer->now + milliseconds * kMillisecond;
  }
  return timer;
}

// Polls get dearer as a timer ages, so that a long wait takes few. They stay well below a field,
// and leave the driver a last look at the board just before the deadline.
OS_EXPORT(int32_t) osTimeoutElapsed(void* handle) {
  constexpr Nanoseconds kShortestPoll = 50 * kMicrosecond;
  constexpr Nanoseconds kLongestPoll = 5 * kMillisecond;
  const Locked computer;
  const Item* timer = computer->ledger.Check(handle, Kind::Timer, __func__);
  if (!timer || computer->now >= timer->deadline) return 1;
  const Nanoseconds step =
      std::min((computer->now - timer->started) / 32, (timer->deadline - computer->now) / 2);
  computer->Advance(std::clamp(step, kShortestPoll, kLongestPoll));
  return computer->now >= timer->deadline;
}

OS_EXPORT(int32_t) osTimeoutExpired(void* handle) {
  const Locked computer;
  const Item* timer = computer->ledger.Check(handle, Kind::Timer, __func__);
  return !timer || computer->now >= timer->deadline;
}

OS_EXPORT(void) osDeleteTimeout(void* handle) {
  const Locked computer;
  if (Item* timer = computer->ledger.Check(handle, Kind::Timer, __func__)) {
    computer->ledger.Close(*timer);
  }
}

}  // namespace kdsim
