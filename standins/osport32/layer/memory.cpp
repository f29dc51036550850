// DMA blocks, mappings and the display surface. Memory comes from the heap in the exact size, so
// that a sanitizer sees an access beyond it.
#include <cstdlib>
#include <cstring>

#include "standins/osport32/layer/exports.h"

namespace kdsim {
namespace {

// Each DMA block starts a 4 MB page of its own, which meets any boundary that a driver asks for.
constexpr uint32_t kFirstDmaPage = 0x04000000;
constexpr uint32_t kDmaPageSize = 0x400000;
constexpr uint32_t kDisplayAperture = 0x4000000;

// The caller's record, copied in and out as bytes, so its layout must not change. A `physical` of
// 0 marks a record without a surface.
struct Surface {
  uint16_t width;
  uint16_t height;
  uint16_t bitsPerPixel;
  uint16_t unused6;
  uint32_t pitch;
  uint32_t physical;
  uint32_t offset;
  uint16_t vendor;
  uint16_t device;
  int32_t id;  // in the part that is the layer's own
};
static_assert(offsetof(Surface, physical) == 12 && offsetof(Surface, id) == 24);

// The caller has put width, height and depth into the record, and they are kept instead of the
// card's.
constexpr uint32_t kPresetGiven = 0x200;

// Opens an entry backed by memory. A range that lies wholly in an open block shares that block's
// bytes; any other gets a heap block of its own.
Item* OpenMemory(Ledger& ledger, Kind kind, uint32_t physical, uint32_t size) {
  // Looked up before the new entry exists, so that it cannot find itself. It is used again after
  // Open(), which must therefore leave older entries where they are.
  const Item* outer = ledger.Holding(physical, size);
  Item* item = ledger.Open(kind);
  if (!item) return nullptr;
  item->physical = physical;
  item->size = size;
  item->heapBlock = outer ? outer->heapBlock : AllocateMemory(size);
  // Within a mapping at 0xE0000000, one at 0xE0001000 starts 0x1000 bytes into the same memory.
  item->bytes = outer ? outer->bytes + (physical - outer->physical) : item->heapBlock;
  if (item->bytes) return item;
  // Without memory the entry must go again, or it would still count as handed out.
  ledger.Close(*item);
  return nullptr;
}

// Gives the driver the bridge's own window instead of heap memory. No heap block is set, and
// Release() takes that as a sign that there is no DMA to look for.
Item* MapRegisters(Computer& computer, int board, uint32_t length) {
  Item* item = computer.ledger.Open(Kind::Mapping);
  if (!item) return nullptr;
  item->board = board;
  item->size = length;
  item->bytes = reinterpret_cast<uint8_t*>(computer.boards[board]->window.data());
  return item;
}

void Release(void* context, void* handle, Kind kind, const char* caller) {
  const Locked computer;
  CheckOwner(*computer, context, caller);
  Item* item = computer->ledger.Check(handle, kind, caller);
  if (!item) return;
  // Copied because the entry is given up on the next line, while its range is still needed below.
  const Item released = *item;
  computer->ledger.Close(*item);
  // The remembered window may be the mapping just closed. Kept, it would let register accesses
  // through without a new search.
  computer->lastWindow = {};
  // If another open entry still covers the range, the memory remains handed out and a bridge may
  // go on writing there.
  if (!released.heapBlock || computer->ledger.Holding(released.physical, released.size)) return;
  for (const auto& board : computer->boards) {
    if (board->bridge.IsWritingInto(released)) {
      computer->ledger.Violation("%s: a bridge is still writing a field there", caller);
    }
  }
}

const Item* CheckBlock(Computer& computer, void* context, void* block, const char* caller) {
  CheckOwner(computer, context, caller);
  return computer.ledger.Check(block, Kind::DmaBlock, caller);
}

}  // namespace

OS_EXPORT(void*) osAllocContigMemory(void* context, uint32_t size, uint32_t /*boundary*/) {
  const Locked computer;
  CheckOwner(*computer, context, __func__);
  if (computer->faults.noDmaMemory || size == 0 || size > kDmaPageSize) return nullptr;
  // Testing a page's first byte is enough, since a block starts its page and is no longer than it.
  // With 0x04000000 and 0x04400000 taken, the next block gets 0x04800000; a freed page is used
  // again.
  uint32_t page = kFirstDmaPage;
  while (computer->ledger.Holding(page, 1)) page += kDmaPageSize;
  return OpenMemory(computer->ledger, Kind::DmaBlock, page, size);
}

OS_EXPORT(uint32_t) osGetPhysicalAddress(void* context, void* handle) {
  const Locked computer;
  const Item* block = CheckBlock(*computer, context, handle, __func__);
  return block && !computer->faults.noPhysicalAddress ? block->physical : 0;
}

OS_EXPORT(uint32_t) osGetMemorySize(void* context, void* handle) {
  const Locked computer;
  const Item* block = CheckBlock(*computer, context, handle, __func__);
  return block ? block->size : 0;
}

OS_EXPORT(void*) osGetLinearAddress(void* context, void* handle) {
  const Locked computer;
  // Takes handles of both kinds. A mapping is returned without a look at the owner, anything else
  // is checked as a DMA block, and a null handle just gives null.
  const Item* item = computer->ledger.Find(handle, Kind::Mapping);
  if (!item && handle) item = CheckBlock(*computer, context, handle, __func__);
  return item ? item->bytes : nullptr;
}

OS_EXPORT(void) osFreeMemory(void* context, void* block) {
  Release(context, block, Kind::DmaBlock, __func__);
}

// Only a bridge's registers and the display card's aperture can be mapped.
OS_EXPORT(void*)
osMapPhysical(void* context, uint32_t physical, uint32_t length, uint32_t /*flags*/) {
  const Locked computer;
  CheckOwner(*computer, context, __func__);
  if (computer->faults.noMapping || length == 0) return nullptr;
  for (int i = 0; i < std::ssize(computer->boards); ++i) {
    // A register mapping has to start exactly at the bridge's base address, but may be shorter
    // than the window.
    if (computer->boards[i]->bridge.BaseAddress() == physical && length <= Bridge::kWindowSize) {
      return MapRegisters(*computer, i, length);
    }
  }
  const auto& card = computer->display;
  if (!card ||
      !Item{.physical = card->physical, .size = kDisplayAperture}.Holds(physical, length)) {
    return nullptr;
  }
  return OpenMemory(computer->ledger, Kind::Mapping, physical, length);
}

OS_EXPORT(void) osUnmapPhysical(void* context, void* mapping) {
  Release(context, mapping, Kind::Mapping, __func__);
}

OS_EXPORT(void) osGetDisplaySurface(uint32_t /*display*/, void* record, uint32_t flags) {
  const Locked computer;
  computer->lastSurfaceFlags = flags;
  Surface surface;
  std::memcpy(&surface, record, sizeof surface);
  // Cleared first, so that a call without a card or a free entry leaves a record that
  // osReleaseDisplaySurface() ignores.
  surface.physical = 0;
  const auto& card = computer->display;
  if (const Item* item = card ? computer->ledger.Open(Kind::Surface) : nullptr; item && card) {
    if (!(flags & kPresetGiven)) {
      surface.width = card->width;
      surface.height = card->height;
      surface.bitsPerPixel = card->bitsPerPixel;
    }
    // Depth is rounded up to whole bytes: 1024 pixels of 15 bits give 1024 * 2 = 2048, and of 32
    // bits 4096.
    surface.pitch = surface.width * ((surface.bitsPerPixel + 7) / 8);
    surface.physical = card->physical;
    surface.vendor = card->vendor;
    surface.device = card->device;
    surface.id = item->id;
  }
  std::memcpy(record, &surface, sizeof surface);
}

OS_EXPORT(void) osReleaseDisplaySurface(uint32_t /*display*/, const void* record) {
  Surface surface;
  std::memcpy(&surface, record, sizeof surface);
  if (surface.physical == 0) return;
  const Locked computer;
  Ledger& ledger = computer->ledger;
  if (Item* item =
          ledger.Check(ledger.FindId(surface.id, Kind::Surface), Kind::Surface, __func__)) {
    ledger.Close(*item);
  }
}

}  // namespace kdsim
