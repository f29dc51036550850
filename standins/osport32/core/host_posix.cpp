#include <chrono>
#include <cstdlib>
#include <thread>

#include "standins/osport32/core/host.h"

namespace kdsim {

bool ThreadWasKilled(uint32_t /*id*/) { return false; }

void SleepMilliseconds(uint32_t milliseconds) {
  std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint64_t RealNanoseconds() {
  return std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The linker's -z nodelete keeps the library loaded.
void StartDaemon(void (*body)()) { std::thread(body).detach(); }

std::optional<std::string> EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return value;
}

}  // namespace kdsim
