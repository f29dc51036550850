// Waiting, by the clock of the kernel-driver layer.
#pragma once

#include <cstdint>

#include "driver/framework/base/osport.h"

namespace kd {

inline void DelayMicroseconds(uint32_t microseconds) { osDelay(microseconds); }
inline void DelayMilliseconds(uint32_t milliseconds) { osDelay(milliseconds * 1000); }

// Milliseconds since `tick`, also across the counter's wrap.
inline uint32_t TicksSince(uint32_t tick) { return osGetTickCount() - tick; }

// Polls until the millisecond tick has advanced by `ticks`, or has stood still for too long.
void WaitTicks(uint32_t ticks);

// Waits for the next edge of the millisecond tick and returns the new value. A tick that stands
// still ends the wait too, with the value it stands at.
uint32_t WaitTimerTick();

// A running timer of the kernel-driver layer.
class Timeout {
 public:
  explicit Timeout(uint32_t milliseconds) : timer_(osStartTimeout(milliseconds)) {}
  ~Timeout() { osDeleteTimeout(timer_); }
  Timeout(const Timeout&) = delete;
  Timeout& operator=(const Timeout&) = delete;

  // For polling.
  bool Elapsed() const { return osTimeoutElapsed(timer_) != 0; }
  // The verdict, asked once after the wait.
  bool Expired() const { return osTimeoutExpired(timer_) != 0; }

 private:
  void* timer_;
};

}  // namespace kd
