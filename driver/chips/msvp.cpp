/*
 * Drives the video processor's registers over timed I2C. Register reads never reach the device:
 * they answer from a shadow of the bytes written, and partial writes merge with that same shadow.
 * Only the probe reads from the bus.
 */
#include "driver/chips/msvp.h"

#include "driver/chips/i2c.h"
#include "driver/framework/base/arithmetic.h"

namespace kd {
namespace {

struct MsvpChipData : ChipObject {
  uint8_t address;
  uint8_t shadow[32] = {};
};

MsvpChipData& MsvpOf(ChipObject& chip) { return static_cast<MsvpChipData&>(chip); }

uint8_t* ShadowOf(ChipObject& chip, uint8_t reg) {
  // A register below the first becomes a huge index when converted to size_t, so one comparison
  // rejects both ends of the 32-register range.
  const size_t index = reg - kMsvpFirstRegister;
  return index < sizeof(MsvpChipData::shadow) ? &MsvpOf(chip).shadow[index] : nullptr;
}

void MsvpRead(DeviceHandle& /*handle*/, ChipObject& chip, const ChipRequest& request) {
  for (uint8_t reg = LowByte(request.field.reg); uint16_t & value : request.values) {
    const uint8_t* shadow = ShadowOf(chip, reg++);
    value = request.field.Extract(shadow ? *shadow : 0);
  }
}

void MsvpWrite(DeviceHandle& handle, ChipObject& chip, const ChipRequest& request) {
  uint8_t reg = LowByte(request.field.reg);
  // Registers below the first have no shadow, so the bits outside a partial field are unknown and
  // only whole writes go through.
  if (!request.field.IsWhole() && reg < kMsvpFirstRegister) return;
  const uint8_t address = MsvpOf(chip).address;
  for (const uint16_t value : request.values) {
    uint8_t* shadow = ShadowOf(chip, reg);
    const uint8_t byte = LowByte(request.field.Merge(shadow ? *shadow : 0, value));
    ReportFailure(handle, I2cWriteRegister(RegistersOf(handle), address, reg, byte),
                  "mc44011s write($%02x:$%02x,$%02x)", address, reg, byte);
    if (shadow) *shadow = byte;
    ++reg;
  }
}

bool MsvpProbe(DeviceHandle& handle, ChipObject& chip) {
  uint8_t identity[2];
  // The transfer's status alone decides; the two bytes read are not looked at.
  return !Failed(I2cReadBlock(RegistersOf(handle), MsvpOf(chip).address, identity));
}

constexpr ChipOperations kOperations{MsvpRead, MsvpWrite, MsvpProbe, DestroyChip<MsvpChipData>};

}  // namespace

Chip CreateMsvpChip(uint8_t address) {
  return Chip(Make<MsvpChipData>(ChipObject{&kOperations}, address).release());
}

}  // namespace kd
