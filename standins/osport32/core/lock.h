// The one lock of the model: cheap, recursive, and not lost with a thread that is killed.
#pragma once

#include <atomic>
#include <cstdint>

#include "standins/osport32/core/host.h"

namespace kdsim {

// Every register access takes it, so its uncontended path keeps everything in registers: the
// depth of nesting belongs to the lock rather than to the guard, and the owner is claimed with a
// compare-and-swap that takes its expected value by value. Under the sanitizers, a guard with a
// member or an expected value in memory would give each access a stack frame of its own.
class Lock {
 public:
  Lock() {
    if (!__sync_bool_compare_and_swap(&owner_, 0, ThisThread())) [[unlikely]]
      AcquireSlowly();
  }
  ~Lock() {
    if (depth_ == 0) {
      __atomic_store_n(&owner_, 0, __ATOMIC_RELEASE);
    } else {
      --depth_;
    }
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
  // Waits for the lock, or nests once more if this thread holds it already.
  static void AcquireSlowly();

  static inline uint32_t owner_ = 0;  // the thread that holds the lock, or 0
  static inline uint32_t depth_ = 0;  // guards of the owner beyond its first; only it changes this
  static inline std::atomic<bool> wanted_{false};
  static inline bool abandoned_ = false;
};

}  // namespace kdsim
