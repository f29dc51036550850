// The one machine of the process: its boards, its display card and its clock.
#pragma once

#include <memory>
#include <vector>

#include "standins/osport32/boards/board.h"

namespace kdsim {

class Computer : public Surroundings {
 public:
  explicit Computer(const Machine& machine);

  // The caller holds the lock. The first call builds the machine that the environment asks for.
  static Computer& Get() { return current_ ? *current_ : BuildFromEnvironment(); }
  // The caller holds the lock. Asking about a machine should not build one, and start its clock,
  // just before a process ends.
  static bool Exists() { return current_ != nullptr; }
  static Computer& Replace(const Machine& machine);

  // Where nobody has said which boards there are, the one board becomes what a driver expects.
  void ExpectDeviceType(uint16_t deviceType);

  void Advance(Nanoseconds duration) {
    now += duration;
    if (now >= nextEvent_) [[unlikely]]
      RunEvents();
  }
  void AdvanceTo(Nanoseconds time) { Advance(time > now ? time - now : 0); }

  // -1 if there is none.
  int BoardAt(uint32_t bus, uint32_t slot) const;
  uint32_t LastBus() const;

  // The register window that was accessed last. Cleared by whatever could end its validity.
  struct Window {
    uintptr_t address = 0;
    uint32_t size = 0;
    Bridge* bridge = nullptr;
  } lastWindow;

  alignas(8) Nanoseconds accessCost;  // aligned as `now` is, for the same reason
  bool freeRunning;
  uint32_t firstTick;
  std::optional<DisplaySetup> display;
  std::vector<std::unique_ptr<Board>> boards;
  std::function<void(const FieldEvent&)> onField;
  OpenRequest lastOpen;
  uint32_t lastSurfaceFlags = 0;
  int interruptWaiters = 0;
  uint32_t generation = 0;  // how many machines came before

 private:
  static Computer& BuildFromEnvironment();
  void RunEvents();

  // Never destroyed: drivers close their boards after the static destructors have run.
  static inline Computer* current_ = nullptr;
  alignas(8) Nanoseconds nextEvent_ = 0;
  std::optional<BoardType> guessedType_;
};

// Holds the lock and leads to the machine.
class Locked {
 public:
  Computer* operator->() const { return &Computer::Get(); }
  Computer& operator*() const { return Computer::Get(); }

 private:
  Lock lock_;
};

}  // namespace kdsim
