#include "standins/osport32/core/lock.h"

namespace kdsim {

bool Lock::AcquireSlowly() {
  constexpr uint32_t kTriesPerSleep = 64;
  const uint32_t self = ThisThread();
  for (uint32_t tries = 1;; ++tries) {
    uint32_t owner = 0;
    if (owner_.compare_exchange_strong(owner, self)) return true;
    if (owner == self) return false;

    wanted_ = true;
    const bool overdue = tries % kTriesPerSleep == 0;
    if (overdue && ThreadWasKilled(owner) && owner_.compare_exchange_strong(owner, self)) {
      abandoned_ = true;
      return true;
    }
    SleepMilliseconds(overdue ? 1 : 0);
  }
}

}  // namespace kdsim
