#include "tests/support/allocations.h"

#include <atomic>
#include <cstdlib>

#include "tests/support/system.h"

namespace kdtest {
namespace {

// A fixed table without a lock: a driver frees memory at process exit too, when other threads have
// been ended anywhere and static objects are gone. The C runtime in a DLL also calls free() for
// blocks that it did not get from calloc(), so counting alone would not do.
constexpr size_t kMaxBlocks = 2048;
std::atomic<void*> blocks[kMaxBlocks];

std::atomic<uint32_t> untilFailure = 0;
std::atomic<uint32_t> failuresLeft = 0;
std::atomic<uint32_t> refused = 0;

bool Replace(void* from, void* to) {
  for (std::atomic<void*>& entry : blocks) {
    void* expected = from;
    if (entry == from && entry.compare_exchange_strong(expected, to)) return true;
  }
  return false;
}

void* CountingCalloc(size_t count, size_t size) {
  if (untilFailure > 1) {
    --untilFailure;
  } else if (untilFailure == 1 && failuresLeft > 0) {
    --failuresLeft;
    ++refused;
    return nullptr;
  }
  void* block = std::calloc(count, size);
  if (block && !Replace(nullptr, block)) std::abort();
  return block;
}

void CountingFree(void* block) {
  if (block) Replace(block, nullptr);
  std::free(block);
}

}  // namespace

void WatchAllocations(void* module) {
  ReplaceImport(module, "calloc", reinterpret_cast<void*>(&CountingCalloc));
  ReplaceImport(module, "free", reinterpret_cast<void*>(&CountingFree));
}

size_t LiveAllocations() {
  size_t live = 0;
  for (const std::atomic<void*>& entry : blocks) live += entry != nullptr;
  return live;
}

void FailAllocations(uint32_t n, uint32_t count) {
  untilFailure = n;
  failuresLeft = count;
  refused = 0;
}

uint32_t RefusedAllocations() { return refused; }

}  // namespace kdtest
