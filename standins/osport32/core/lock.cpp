/*
 * Retries the compare-and-swap with sleeps in between, and on every 64th try takes the lock over
 * if its owner was killed.
 */
#include "standins/osport32/core/lock.h"

namespace kdsim {

void Lock::AcquireSlowly() {
  constexpr uint32_t kTriesPerSleep = 64;
  const uint32_t self = ThisThread();
  for (uint32_t tries = 1;; ++tries) {
    const uint32_t owner = __sync_val_compare_and_swap(&owner_, 0, self);
    if (owner == 0) return;
    if (owner == self) {
      ++depth_;
      return;
    }

    // Makes a holder that calls LetOthersIn() sleep for a moment, which gives this thread its
    // turn.
    wanted_ = true;
    const bool overdue = tries % kTriesPerSleep == 0;
    if (overdue && ThreadWasKilled(owner) && __sync_bool_compare_and_swap(&owner_, owner, self)) {
      // The killed owner's guards never end.
      depth_ = 0;
      abandoned_ = true;
      return;
    }
    SleepMilliseconds(overdue ? 1 : 0);
  }
}

}  // namespace kdsim
