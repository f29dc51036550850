// A growing list that bypasses operator new, which tests count and make fail under a driver.
#pragma once

#include <cstdlib>
#include <type_traits>
#include <vector>

#include "standins/osport32/core/lock.h"

namespace kdsim {

// Keeps its entries in one block from realloc, which is why they must be trivially copyable.
// Iteration runs over that block itself, so an Add() that grows it invalidates the pointers, while
// Copy() gives a lasting snapshot.
template <typename Entry>
class Journal {
  static_assert(std::is_trivially_copyable_v<Entry>);

 public:
  Journal() = default;
  ~Journal() { std::free(entries_); }
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  void Add(const Entry& entry) {
    if (Lock::Abandoned()) return;
    if (size_ == capacity_) {
      // The capacity goes from 0 to 64, 192 and then 448 entries.
      const size_t capacity = 2 * capacity_ + 64;
      void* grown = std::realloc(entries_, capacity * sizeof(Entry));
      // A failed realloc leaves the old block intact, so only the new entry is lost.
      if (!grown) return;
      entries_ = static_cast<Entry*>(grown);
      capacity_ = capacity;
    }
    entries_[size_++] = entry;
  }
  void Clear() { size_ = 0; }

  size_t size() const { return size_; }
  const Entry* begin() const { return entries_; }
  const Entry* end() const { return entries_ + size_; }
  std::vector<Entry> Copy() const { return {begin(), end()}; }

 private:
  Entry* entries_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace kdsim
