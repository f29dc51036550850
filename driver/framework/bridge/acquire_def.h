// From a host's acquire definition to the two DMA programs.
#pragma once

#include "driver/framework/bridge/hardware_resources.h"

namespace kd {

constexpr uint16_t kMaxFieldsPerFrame = 2;

// The element of an AcquireDef's arrays that describes a field.
constexpr int ElementOf(FieldIndex field) { return field == kEven ? KD_EVEN : KD_ODD; }

constexpr int32_t TargetOffset(uint32_t target) { return target & ~KD_TARGET_DISPLAY; }

// Copies the place of one field into a program.
void PlaceField(DmaProgram* program, const AcquireDef& definition, FieldIndex field);

// Lays `fields` out in `program` as the two functions below do: each in its own place, and all in
// the window of the odd field when there are both.
void LayOutFields(DmaProgram* program, const AcquireDef& definition, FieldMask fields);

// Both fields go to one memory, in the window of the odd field. False when they cannot, and then
// no program has changed its window.
bool ApplyAcquireDefToFields(DeviceHandle& handle, HardwareResources& hardware,
                             const AcquireDef& definition);

// Only this field is captured, in its own window.
void ApplyAcquireDefToOneField(HardwareResources& hardware, const AcquireDef& definition,
                               FieldIndex field);

}  // namespace kd
