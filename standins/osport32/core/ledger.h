// The layer's books: everything that it has handed out, and every misuse that it has seen.
#pragma once

#include <array>
#include <cstdint>

#include "standins/osport32/core/journal.h"

namespace kdsim {

enum class Kind { Free, Module, DmaBlock, Mapping, Surface, Timer, Interrupt };

// A handle is the address of its item.
struct Item {
  std::array<uint8_t, 32> record{};  // first: a driver reads a module's record through the handle
  Kind kind = Kind::Free;
  int32_t id = 0;  // never used twice
  int board = -1;  // of an interrupt or a register mapping
  uint32_t physical = 0;
  uint32_t size = 0;
  uint8_t* bytes = nullptr;
  uint8_t* heapBlock = nullptr;  // that `bytes` points into; freed with the last item that has it
  uint64_t started = 0;
  uint64_t deadline = 0;

  bool Holds(uint32_t address, uint32_t count) const {
    return count <= size && address - physical <= size - count;
  }
};

class Ledger {
 public:
  using Text = std::array<char, 120>;

  // Null when the books are full.
  Item* Open(Kind kind);
  void Close(Item& item);

  // Null, and a violation by `caller`, unless the handle is open and of that kind.
  Item* Check(const void* handle, Kind kind, const char* caller);
  Item* Find(const void* handle, Kind kind);
  Item* FindId(int32_t id, Kind kind);
  const auto& Items() const { return items_; }

  // The DMA block or display mapping that holds all these bytes.
  const Item* Holding(uint32_t physical, uint32_t size) const;

  __attribute__((format(printf, 2, 3))) void Violation(const char* format, ...);
  const Journal<Text>& Violations() const { return violations_; }

 private:
  std::array<Item, 256> items_{};
  int32_t lastId_ = 0;
  Journal<Text> violations_;
};

}  // namespace kdsim
