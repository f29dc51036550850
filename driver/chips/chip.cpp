/*
 * Runs single-register reads and writes through a chip's operation table, and makes a chip that
 * ignores both.
 */
#include "driver/chips/chip.h"

namespace kd {

Chip CreateDummyChip() {
  // Static, because the chip keeps a pointer to this table.
  static constexpr ChipOperations kOperations{IgnoreRequest, IgnoreRequest, ChipProbeTrue,
                                              DestroyChip<ChipObject>};
  return Chip(Make<ChipObject>(ChipObject{&kOperations, "(dummy chip)"}).release());
}

uint16_t ReadChip(DeviceHandle& handle, ChipObject& chip, ChipField field) {
  // Stays 0 when the operation stores nothing, as with the dummy chip.
  uint16_t value = 0;
  chip.operations->read(handle, chip, {field, {&value, 1}});
  return value;
}

void WriteChip(DeviceHandle& handle, ChipObject& chip, ChipField field, uint16_t value) {
  chip.operations->write(handle, chip, {field, {&value, 1}});
}

}  // namespace kd
