#include <windows.h>

#include "standins/kdimage/pages.h"

namespace kd {

void* AllocateGuardedPages(uint32_t usable) {
  void* const pages = VirtualAlloc(nullptr, usable + kPageSize, MEM_RESERVE, PAGE_NOACCESS);
  if (!pages) return nullptr;
  if (!VirtualAlloc(pages, usable, MEM_COMMIT, PAGE_READWRITE)) {
    VirtualFree(pages, 0, MEM_RELEASE);
    return nullptr;
  }
  return pages;
}

void FreeGuardedPages(void* pages, uint32_t /*usable*/) { VirtualFree(pages, 0, MEM_RELEASE); }

}  // namespace kd
