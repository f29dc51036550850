/*
 * Reads and writes bit fields of an LCA's registers through the Sport calls. Both operations get
 * the current word from one place, either the chip's shadow or the register itself. Writes keep
 * the shadow up to date, so that later partial writes merge with the right bits.
 */
#include "driver/chips/lca.h"

#include "driver/chips/sport.h"
#include "driver/framework/base/text.h"

namespace kd {
namespace {

uint16_t* ShadowOf(LcaChipData& lca, const ChipField& field) {
  // The array has two slots, so only slot 1 counts as shadowed; for any other number the caller
  // uses the register itself.
  const bool shadowed = field.shadowSlot != 0 && field.shadowSlot < lca.shadow.size();
  return shadowed ? &lca.shadow[field.shadowSlot] : nullptr;
}

uint8_t AddressOf(const LcaChipData& lca, uint32_t reg) {
  // Registers lie `stride` apart: with base 0x40 and stride 2, register 3 is at 0x46.
  return lca.wiring.registerBase + reg * lca.wiring.stride;
}

uint16_t CurrentWord(DeviceHandle& handle, LcaChipData& lca, const ChipField& field, uint32_t reg) {
  const uint16_t* shadow = ShadowOf(lca, field);
  return shadow ? *shadow : SportReadWord(handle, AddressOf(lca, reg));
}

void LcaRead(DeviceHandle& handle, ChipObject& chip, const ChipRequest& request) {
  auto& lca = static_cast<LcaChipData&>(chip);
  for (uint32_t reg = request.field.reg; uint16_t & value : request.values) {
    value = request.field.Extract(CurrentWord(handle, lca, request.field, reg++));
  }
}

void LcaWrite(DeviceHandle& handle, ChipObject& chip, const ChipRequest& request) {
  auto& lca = static_cast<LcaChipData&>(chip);
  const ChipField& field = request.field;
  for (uint32_t reg = field.reg; const uint16_t value : request.values) {
    // A whole-register write needs no old bits, so it skips the read over the bus.
    const uint16_t word =
        field.IsWhole() ? value : field.Merge(CurrentWord(handle, lca, field, reg), value);
    if (uint16_t* shadow = ShadowOf(lca, field)) *shadow = word;
    SportWriteWord(handle, AddressOf(lca, reg++), word);
  }
}

constexpr ChipOperations kOperations{LcaRead, LcaWrite, ChipProbeTrue, DestroyChip<LcaChipData>};

}  // namespace

Chip CreateLcaChip(const LcaWiring& wiring, ChipObject* statusPort, ChipObject* controlPort) {
  Chip chip(Make<LcaChipData>(ChipObject{&kOperations}, wiring, statusPort, controlPort).release());
  if (!chip) return nullptr;
  FormatText(chip->name, "LCA %s %lx", wiring.designName,
             static_cast<unsigned long>(wiring.registerBase));
  return chip;
}

}  // namespace kd
