// The fuzzer's input, read as the values that a target needs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace kdfuzz {

// Reads an input front to back. Past its end every value is 0, so that any input is a valid one.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte() { return Take<uint8_t>(); }
  uint16_t Word() { return Take<uint16_t>(); }
  uint32_t Long() { return Take<uint32_t>(); }
  // Any record without pointers; what the input lacks is zero.
  template <typename Record>
  Record Take() {
    Record record{};
    const size_t length = std::min(sizeof record, size_);
    if (length) std::memcpy(&record, data_, length);
    data_ += length;
    size_ -= length;
    return record;
  }
  std::string Rest() { return std::string(RestInPlace()); }
  // The same bytes where the input holds them, for as long as it does.
  std::string_view RestInPlace() {
    return {reinterpret_cast<const char*>(std::exchange(data_, data_ + size_)),
            std::exchange(size_, 0)};
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

// What each target does with an input; entry.cpp hands it over.
void Run(Bytes& input);

}  // namespace kdfuzz
