/*
 * Hands out slots of a fixed array as handles, finds them again by address, id or physical range,
 * and records misuse as text. A slot's index is its id modulo the array's size, a rule that Open()
 * and FindId() share.
 */
#include "standins/osport32/core/ledger.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace kdsim {

// Items are used in turn, so that a stale handle does not soon become valid again.
Item* Ledger::Open(Kind kind) {
  for (size_t tries = 0; tries < items_.size(); ++tries) {
    Item& item = items_[++lastId_ % items_.size()];
    if (item.kind != Kind::Free) continue;
    item = {.kind = kind, .id = lastId_};
    return &item;
  }
  Violation("too many handles are open");
  return nullptr;
}

void Ledger::Close(Item& item) {
  uint8_t* block = item.heapBlock;
  // Cleared before the count below, so that the count finds only other items that share the block.
  item = {};
  if (block && !Lock::Abandoned() && std::ranges::count(items_, block, &Item::heapBlock) == 0) {
    FreeMemory(block);
  }
}

Item* Ledger::Check(const void* handle, Kind kind, const char* caller) {
  Item* item = Find(handle, kind);
  if (!item) Violation("%s: the handle is not open", caller);
  return item;
}

Item* Ledger::Find(const void* handle, Kind kind) {
  const size_t index =
      (reinterpret_cast<uintptr_t>(handle) - reinterpret_cast<uintptr_t>(&items_)) / sizeof(Item);
  // An address below the array wraps to an index past its end, and one inside an item fails the
  // comparison.
  if (index >= items_.size() || &items_[index] != handle) return nullptr;
  return items_[index].kind == kind ? &items_[index] : nullptr;
}

Item* Ledger::FindId(int32_t id, Kind kind) {
  // Ids 2 and 258 both belong to slot 2, so the stored id has to match as well.
  Item& item = items_[static_cast<uint32_t>(id) % items_.size()];
  return item.kind == kind && item.id == id ? &item : nullptr;
}

const Item* Ledger::Holding(uint32_t physical, uint32_t size) const {
  for (const Item& item : items_) {
    if (item.heapBlock && item.Holds(physical, size)) return &item;
  }
  return nullptr;
}

void Ledger::Violation(const char* format, ...) {
  constexpr size_t kMostKept = 100;
  // The cap limits stderr too, not just the list.
  if (Lock::Abandoned() || violations_.size() == kMostKept) return;
  Text text{};
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text.data(), text.size(), format, arguments);
  va_end(arguments);
  violations_.Add(text);
  std::fprintf(stderr, "osport32: %s\n", text.data());
}

}  // namespace kdsim
