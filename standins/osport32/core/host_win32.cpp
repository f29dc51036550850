/*
 * Does on Windows what the model asks of its system: thread checks, sleep, real time, a daemon
 * thread, environment variables and memory.
 */
#include <windows.h>

#include <chrono>
#include <cstdlib>

#include "standins/osport32/core/host.h"

namespace kdsim {
namespace {

DWORD WINAPI RunDaemon(void* body) {
  reinterpret_cast<void (*)()>(body)();
  return 0;
}

}  // namespace

bool ThreadWasKilled(uint32_t id) {
  HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
  // An id that no longer names a thread gives this error and counts as killed. Any other failure,
  // such as denied access, counts as alive.
  if (!thread) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return ended;
}

void SleepMilliseconds(uint32_t milliseconds) { Sleep(milliseconds); }

uint64_t RealNanoseconds() {
  return std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void StartDaemon(void (*body)()) {
  HMODULE self = nullptr;
  // Pinning by an address inside this library keeps the daemon's code mapped, whatever FreeLibrary
  // calls follow.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<const char*>(&RunDaemon), &self);
  CloseHandle(CreateThread(nullptr, 0, RunDaemon, reinterpret_cast<void*>(body), 0, nullptr));
}

std::optional<std::string> EnvironmentVariable(const char* name) {
  std::string value(GetEnvironmentVariableA(name, nullptr, 0), '\0');
  if (value.empty()) return std::nullopt;
  // The first call counts the terminating null and this one does not, so the resize drops it: 3
  // and then 2 for "lx".
  value.resize(GetEnvironmentVariableA(name, value.data(), value.size()));
  return value;
}

uint8_t* AllocateMemory(uint32_t size) { return static_cast<uint8_t*>(std::calloc(size, 1)); }

void FreeMemory(uint8_t* block) { std::free(block); }

}  // namespace kdsim
