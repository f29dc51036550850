// Small numeric helpers.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kd {

constexpr uint8_t LowByte(uint32_t value) { return value & 0xFF; }
constexpr uint8_t HighByte(uint32_t word) { return (word >> 8) & 0xFF; }
constexpr bool Bit(uint32_t value, unsigned number) { return (value >> number) & 1; }
constexpr uint32_t JoinHalves(uint16_t high, uint16_t low) { return uint32_t{high} << 16 | low; }

// a * b / c, at most 0xFFFF. c is not 0.
constexpr uint16_t MulDivClamp(uint16_t a, uint16_t b, uint16_t c) {
  return std::min<uint32_t>(uint32_t{a} * b / c, 0xFFFF);
}

// Rounds toward zero. Unlike a cast it takes any value: it saturates, and NaN gives 0.
int32_t TruncateToInt(double value);

// An address as the 32-bit word that a command returns.
template <typename T>
int32_t AddressWord(T* pointer) {
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace kd
