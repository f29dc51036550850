// What the model needs of the system that it runs on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kdsim {

// Never 0. Every register access asks, so this reads the thread's own block and calls nothing.
inline uint32_t ThisThread() {
  uint32_t id;
#ifdef _WIN32
  asm("movl %%fs:0x24, %0" : "=r"(id));
#else
  asm("movl %%gs:0, %0" : "=r"(id));
#endif
  return id;
}

// Windows kills the other threads before it tells the libraries that the process ends.
bool ThreadWasKilled(uint32_t id);

void SleepMilliseconds(uint32_t milliseconds);
uint64_t RealNanoseconds();

// Runs `body` on a thread that never ends. The library stays loaded from then on.
void StartDaemon(void (*body)());

std::optional<std::string> EnvironmentVariable(const char* name);

// Zeroed memory of the machine, for DMA and mappings. The caller holds the lock.
uint8_t* AllocateMemory(uint32_t size);
void FreeMemory(uint8_t* block);

}  // namespace kdsim
