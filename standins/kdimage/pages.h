// Memory for an image whose last byte is followed by a page that cannot be touched.
#pragma once

#include <cstdint>

namespace kd {

constexpr uint32_t kPageSize = 4096;

// `usable` bytes, a multiple of the page size, zero and writable; null when there is no room.
void* AllocateGuardedPages(uint32_t usable);
void FreeGuardedPages(void* pages, uint32_t usable);

}  // namespace kd
