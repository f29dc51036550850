/*
 * Serves chip requests on a port by way of the Sport bus. A read port is fetched afresh for each
 * request, while a write port works on a shadow: a field write merges into lastValue and sends the
 * frame again. SpioSetValue replaces the shadow outright, so later field writes build on its
 * value.
 */
#include "driver/chips/spio.h"

#include "driver/chips/sport.h"
#include "driver/framework/base/text.h"

namespace kd {
namespace {

// A frame carries twelve bits of the port; the next three choose one of eight even addresses.
constexpr ChipField kDataBits = RegisterBits(0, 0x0FFF);
constexpr ChipField kAddressBits = RegisterBits(0, 0x7000);

struct SpioChipData : ChipObject {
  uint8_t address;
  SpioDirection direction;
  uint16_t lastValue = 0;
};

SpioChipData& PortOf(ChipObject& chip) { return static_cast<SpioChipData&>(chip); }

void SpioRead(DeviceHandle& handle, ChipObject& chip, const ChipRequest& request) {
  const SpioChipData& port = PortOf(chip);
  request.values[0] = port.direction == SpioDirection::Read
                          ? request.field.Extract(SportReadByte(handle, port.address))
                          : port.lastValue;
}

void SpioWrite(DeviceHandle& handle, ChipObject& chip, const ChipRequest& request) {
  SpioChipData& port = PortOf(chip);
  // A write to a read port is dropped without an error.
  if (port.direction != SpioDirection::Write) return;
  // The merge keeps the port's other fields, since a frame carries all twelve data bits at once.
  port.lastValue = request.field.Merge(port.lastValue, request.values[0]);
  // With a base address of 0x30 and a shadow of 0x3005, this sends 0x005 to address 0x36.
  SportWriteWord(handle, port.address + 2 * kAddressBits.Extract(port.lastValue),
                 kDataBits.Extract(port.lastValue));
}

constexpr ChipOperations kOperations{SpioRead, SpioWrite, ChipProbeTrue, DestroyChip<SpioChipData>};

}  // namespace

Chip CreateSpioChip(uint8_t address, SpioDirection direction) {
  Chip chip(Make<SpioChipData>(ChipObject{&kOperations}, address, direction).release());
  if (!chip) return nullptr;
  FormatText(chip->name, "SPIO 0x%lx, dir=%c", static_cast<unsigned long>(address),
             direction == SpioDirection::Read ? 'R' : 'W');
  return chip;
}

void SpioSetValue(DeviceHandle& handle, ChipObject& chip, uint16_t value) {
  SpioChipData& port = PortOf(chip);
  port.lastValue = value;
  if (port.direction == SpioDirection::Write) SportWriteWord(handle, port.address, value);
}

}  // namespace kd
