// Counts, and on request refuses, the allocations of the loaded drivers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kdtest {

void WatchAllocations(void* module);

size_t LiveAllocations();

// From the n-th allocation on (1 is the next, 0 none), `count` of them fail.
void FailAllocations(uint32_t n, uint32_t count = 1);
// Since FailAllocations.
uint32_t RefusedAllocations();

}  // namespace kdtest
