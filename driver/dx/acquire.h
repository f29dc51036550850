// The DX board's capture geometry: acquire definition, crop window and scaler settings.
#pragma once

#include "driver/framework/bridge/dma_program.h"

namespace kd {

void InstallAcquireCommandsDx(DeviceHandle& handle);

// Of a frame of one field, bit 0 of the flags asks for the odd field on this board.
constexpr uint16_t kOneFieldIsOdd = 0x0001;

// The field that a frame of one field consists of.
constexpr FieldIndex OnlyFieldOf(const AcquireDef& definition) {
  return definition.flags & kOneFieldIsOdd ? kOdd : kEven;
}

// The fields that a snap takes of a frame.
constexpr FieldMask CapturedFieldsOf(const AcquireDef& definition) {
  return definition.fieldsPerFrame == 1 ? MaskOf(OnlyFieldOf(definition)) : kBothFields;
}

}  // namespace kd
