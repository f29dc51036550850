// A function's settings travel to the host and back as raw bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kd {

// What `length` does not cover is zero.
template <typename Block>
Block ReadParameterBlock(const void* bytes, int32_t length) {
  Block block{};
  if (bytes && length > 0) std::memcpy(&block, bytes, std::min<size_t>(length, sizeof(block)));
  return block;
}

// Writes the whole block or nothing, and answers its size either way.
template <typename Block>
int32_t WriteParameterBlock(const Block& block, void* buffer, int32_t length) {
  constexpr int32_t kSize = sizeof(block);
  if (buffer && length >= kSize) std::memcpy(buffer, &block, kSize);
  return kSize;
}

}  // namespace kd
