#include <sys/mman.h>

#include "standins/kdimage/pages.h"

namespace kd {

void* AllocateGuardedPages(uint32_t usable) {
  void* const pages = mmap(nullptr, usable + kPageSize, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
  if (mprotect(static_cast<char*>(pages) + usable, kPageSize, PROT_NONE) != 0) {
    munmap(pages, usable + kPageSize);
    return nullptr;
  }
  return pages;
}

void FreeGuardedPages(void* pages, uint32_t usable) { munmap(pages, usable + kPageSize); }

}  // namespace kd
