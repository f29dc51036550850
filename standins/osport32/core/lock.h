// The one lock of the model: cheap, recursive, and not lost with a thread that is killed.
#pragma once

#include <atomic>
#include <cstdint>

#include "standins/osport32/core/host.h"

namespace kdsim {

class Lock {
 public:
  Lock() {
    uint32_t nobody = 0;
    if (!owner_.compare_exchange_strong(nobody, ThisThread(), std::memory_order_acquire))
        [[unlikely]] {
      nested_ = !AcquireSlowly();
    }
  }
  ~Lock() {
    if (!nested_) owner_.store(0, std::memory_order_release);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  // An owner was killed, so the process is ending and the heap or a list may be half changed. From
  // then on the model leaves both alone, and no more fields come.
  static bool Abandoned() { return abandoned_; }

  // For a thread that is about to take the lock for long, again and again.
  static void LetOthersIn() {
    if (wanted_.exchange(false)) SleepMilliseconds(1);
  }

 private:
  // False if this thread is the owner already.
  static bool AcquireSlowly();

  static inline std::atomic<uint32_t> owner_{0};
  static inline std::atomic<bool> wanted_{false};
  static inline bool abandoned_ = false;
  bool nested_ = false;
};

}  // namespace kdsim
