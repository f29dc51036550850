// A host that exits in the middle of a sequence. The driver closes the board then, and CLOSED.TXT
// says what that has left behind.
#include <cstdio>
#include <cstdlib>

#include "tests/driver/dx/sequence_list.h"
#include "tests/support/system.h"

namespace {

KdCloseBoardHandler closeBoard;

void CloseAndReport(DeviceHandle* handle) {
  closeBoard(handle);
  const bool clean = !kdsim::Inspect().BusMastering() && kdsim::Outstanding() == kdsim::HandedOut{};
  std::FILE* file = std::fopen("CLOSED.TXT", "w");
  std::fputs(clean ? "clean" : "not clean", file);
  std::fclose(file);
}

}  // namespace

int main(int /*count*/, char** arguments) {
  using namespace kdtest;
  const bool signal = std::string(arguments[1]) == "signal";
  kdsim::Install({.boards = {{.type = kdsim::BoardType::Dx}}, .freeRunning = false});
  const Driver driver(kdsim::BoardType::Dx);
  const Device device = driver.Open();
  closeBoard = KD_CALL(device.Handle(), CloseBoard);
  device->slots[KD_SLOT_CloseBoard] = reinterpret_cast<KdHandler>(CloseAndReport);

  Waitable frames(Waitable::kSemaphore);
  if (StartEndlessSequence(device, signal, frames.Handle()) != 1) return 1;
  if (signal && !frames.Wait()) return 1;
  while (kdsim::InterruptWaiters() == 0) std::this_thread::yield();
  std::exit(0);
}
