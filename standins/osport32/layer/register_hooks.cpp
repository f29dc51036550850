// The two functions through which a driver's register accesses reach the model.
#include "standins/osport32/layer/exports.h"

namespace kdsim {
namespace {

[[gnu::noinline]] bool FindWindow(Computer& computer, uintptr_t address) {
  for (const Item& item : computer.ledger.Items()) {
    const auto start = reinterpret_cast<uintptr_t>(item.bytes);
    if (item.kind != Kind::Mapping || item.board < 0 || address - start >= item.size) continue;
    Bridge& bridge = computer.boards[item.board]->bridge;
    if (address % 4 != 0 || !bridge.DecodesMemory()) break;
    computer.lastWindow = {start, item.size, &bridge};
    return true;
  }
  computer.ledger.Violation("register access at %p, where no bridge answers",
                            reinterpret_cast<void*>(address));
  return false;
}

// Spends the time of an access. If a bridge answers, `lastWindow` is its window.
[[gnu::always_inline]] inline bool Reach(Computer& computer, uintptr_t address) {
  computer.Advance(computer.accessCost);
  const Computer::Window& window = computer.lastWindow;
  return (address - window.address < window.size && address % 4 == 0) ||
         FindWindow(computer, address);
}

// Spends the time of a write, and makes it if a bridge answers.
[[gnu::always_inline]] inline void Write(Computer& computer, uintptr_t address, uint32_t value) {
  if (!Reach(computer, address)) return;
  computer.lastWindow.bridge->Write(address - computer.lastWindow.address, value);
}

}  // namespace

const Nanoseconds kTickPollCost = 20 * kMicrosecond;

// Nothing may unwind into a driver. Said here, it also spares each access the cleanup path that
// the sanitizers' builds would give the lock a stack frame for.
OS_EXPORT(uint32_t) osReadRegister32(uintptr_t address) noexcept {
  const Lock lock;
  Computer& computer = Computer::Get();
  if (!Reach(computer, address)) return UINT32_MAX;
  return computer.lastWindow.bridge->Read(address - computer.lastWindow.address);
}

OS_EXPORT(void) osWriteRegister32(uintptr_t address, uint32_t value) noexcept {
  const Lock lock;
  Write(Computer::Get(), address, value);
}

// A read of the register and then a write to it, as two accesses: each spends its time, and runs
// the events that fall due, as it would alone. A read changes nothing on the bridge, so only its
// time and its address are left to check.
OS_EXPORT(void) osReadWriteRegister32(uintptr_t address, uint32_t value) noexcept {
  const Lock lock;
  Computer& computer = Computer::Get();
  Reach(computer, address);
  Write(computer, address, value);
}

}  // namespace kdsim
