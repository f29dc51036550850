#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

#include "standins/osport32/core/host.h"
#include "standins/osport32/core/lock.h"

namespace kdsim {
namespace {

// A child of fork() has only the thread that called it. Holding the lock across the call keeps
// every other thread out of the model at that moment, so that the child finds it whole and free.
std::optional<Lock> heldForFork;

[[maybe_unused]] const int forkHandlers = pthread_atfork(
    [] { heldForFork.emplace(); }, [] { heldForFork.reset(); }, [] { heldForFork.reset(); });

// Whole pages come straight from the system, between two pages that trap every access: the
// sanitizers would mark each byte of a heap block as freed, which costs more than a fuzz round, and
// an access outside still fails at once. The lengths of these blocks, by block.
auto& pagedBlocks = *new std::map<uint8_t*, size_t>;

size_t PageSize() {
  static const auto size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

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

uint8_t* AllocateMemory(uint32_t size) {
  const size_t page = PageSize();
  if (size == 0 || size % page != 0) return static_cast<uint8_t*>(std::calloc(size, 1));
  void* region =
      mmap(nullptr, size + 2 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) return nullptr;
  uint8_t* block = static_cast<uint8_t*>(region) + page;
  if (mprotect(block, size, PROT_READ | PROT_WRITE) != 0) {
    munmap(region, size + 2 * page);
    return nullptr;
  }
  pagedBlocks[block] = size;
  return block;
}

void FreeMemory(uint8_t* block) {
  const auto paged = pagedBlocks.find(block);
  if (paged == pagedBlocks.end()) return std::free(block);
  munmap(block - PageSize(), paged->second + 2 * PageSize());
  pagedBlocks.erase(paged);
}

}  // namespace kdsim
