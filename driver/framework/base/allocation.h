// Zeroed, owned memory. The drivers report a lack of memory as an error code and never throw.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace kd {

struct Release {
  template <typename T>
  void operator()(T* object) const {
    object->~T();
    std::free(object);
  }
};

template <typename T>
using Owned = std::unique_ptr<T, Release>;

template <typename T>
using Buffer = std::unique_ptr<T[], Release>;

// Null when memory runs out.
template <typename T, typename... Arguments>
Owned<T> Make(Arguments&&... arguments) {
  void* memory = std::calloc(1, sizeof(T));
  return Owned<T>(memory ? new (memory) T{std::forward<Arguments>(arguments)...} : nullptr);
}

// Null when memory runs out, which a request for no elements does not count as.
template <typename T>
Buffer<T> MakeBuffer(uint64_t count) {
  static_assert(std::is_trivial_v<T>);
  constexpr uint64_t kHopelessSize = 1 << 30;
  if (count >= kHopelessSize / sizeof(T)) return nullptr;
  return Buffer<T>(static_cast<T*>(std::calloc(count ? static_cast<size_t>(count) : 1, sizeof(T))));
}

}  // namespace kd
