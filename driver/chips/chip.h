// The one kind of object through which every on-board device is driven.
#pragma once

#include <bit>
#include <cstdint>
#include <span>

#include "driver/framework/base/allocation.h"
#include "tessara.h"

namespace kd {

// Some bits of a chip's register.
struct ChipField {
  uint16_t reg;
  uint16_t mask;
  uint16_t shift;
  uint8_t shadowSlot = 0;  // LCAs only; 0 is none

  constexpr bool IsWhole() const { return mask == 0xFFFF && shift == 0; }

  constexpr uint16_t Extract(uint16_t word) const {
    return shift < 16 ? (word & mask) >> shift : 0;
  }

  // The value is not clipped to the mask; some commands rely on reaching the bits above it.
  constexpr uint16_t Merge(uint16_t word, uint16_t value) const {
    return (word & ~mask) | (shift < 16 ? value << shift : 0);
  }
};

constexpr ChipField RegisterBits(uint16_t reg, uint16_t mask, uint8_t shadowSlot = 0) {
  return {reg, mask, static_cast<uint16_t>(std::countr_zero(mask)), shadowSlot};
}

constexpr ChipField WholeRegister(uint16_t reg) { return RegisterBits(reg, 0xFFFF); }

// The same field of consecutive registers, one for each value.
struct ChipRequest {
  ChipField field;
  std::span<uint16_t> values;
};

struct ChipObject;

// A board outlives the handle that opened it, so a chip keeps none: each operation is given the
// calling handle, and reports its failures there.
struct ChipOperations {
  void (*read)(DeviceHandle& handle, ChipObject& chip, const ChipRequest& request);
  void (*write)(DeviceHandle& handle, ChipObject& chip, const ChipRequest& request);
  bool (*probe)(DeviceHandle& handle, ChipObject& chip);
  void (*destroy)(ChipObject* chip);
};

// Each kind derives its private record from this.
struct ChipObject {
  const ChipOperations* operations;
  char name[40] = {};
};

struct ChipDeleter {
  void operator()(ChipObject* chip) const { chip->operations->destroy(chip); }
};

// The creators return null when memory runs out.
using Chip = std::unique_ptr<ChipObject, ChipDeleter>;

// Operations that several kinds share.
inline void IgnoreRequest(DeviceHandle&, ChipObject&, const ChipRequest&) {}
inline bool ChipProbeTrue(DeviceHandle&, ChipObject&) { return true; }
template <typename Data>
void DestroyChip(ChipObject* chip) {
  Release()(static_cast<Data*>(chip));
}

// The place-holder at chip number 0.
Chip CreateDummyChip();

uint16_t ReadChip(DeviceHandle& handle, ChipObject& chip, ChipField field);
void WriteChip(DeviceHandle& handle, ChipObject& chip, ChipField field, uint16_t value);

inline bool ProbeChip(DeviceHandle& handle, ChipObject& chip) {
  return chip.operations->probe(handle, chip);
}

}  // namespace kd
