/*
 * Turns a host's acquire definition into the settings of the capture and display programs. The
 * display flag in a field's target word picks the program, and the other bits become the field's
 * offset there. Activate empties both field masks before it lays out the chosen program, so fields
 * of an earlier definition do not stay selected.
 */
#include "driver/framework/bridge/acquire_def.h"

namespace kd {
namespace {

DmaProgram* ProgramFor(HardwareResources& hardware, const AcquireDef& definition,
                       FieldIndex field) {
  const bool toDisplay = definition.target[ElementOf(field)] & KD_TARGET_DISPLAY;
  return (toDisplay ? hardware.displayProgram : hardware.captureProgram).get();
}

// The program of `field` captures `fields`; the other one rests.
void Activate(HardwareResources& hardware, const AcquireDef& definition, FieldIndex field,
              FieldMask fields) {
  SetDmaFieldMask(hardware.captureProgram.get(), 0);
  SetDmaFieldMask(hardware.displayProgram.get(), 0);
  LayOutFields(ProgramFor(hardware, definition, field), definition, fields);
}

}  // namespace

void PlaceField(DmaProgram* program, const AcquireDef& definition, FieldIndex field) {
  const int element = ElementOf(field);
  const uint32_t step = definition.lineStep[element];
  SetDmaFieldOffset(program, field, TargetOffset(definition.target[element]));
  // A step of 0 stands for the number of fields per frame: with 2, each field leaves room for the
  // other's lines between its own.
  SetDmaFieldOrigin(program, field, definition.x[element], definition.y[element],
                    step != 0 ? step : definition.fieldsPerFrame);
}

void LayOutFields(DmaProgram* program, const AcquireDef& definition, FieldMask fields) {
  for (const FieldIndex field : {kEven, kOdd}) {
    if (fields & MaskOf(field)) PlaceField(program, definition, field);
  }
  const int window = ElementOf(fields & MaskOf(kOdd) ? kOdd : kEven);
  SetDmaWindowSize(program, definition.width[window], definition.lines[window]);
  SetDmaFieldMask(program, fields);
}

bool ApplyAcquireDefToFields(DeviceHandle& handle, HardwareResources& hardware,
                             const AcquireDef& definition) {
  DmaProgram* even = ProgramFor(hardware, definition, kEven);
  PlaceField(even, definition, kEven);
  // The even field has been placed by now, so a refusal leaves its new offset and origin behind,
  // but masks and windows as they were. A null even program passes, and both fields then go to the
  // odd field's program.
  if (even && even != ProgramFor(hardware, definition, kOdd)) {
    SetErrorIfNone(handle, ErrorCode::IllegalArgument, "SetAcquireDef, overlapping fields");
    return false;
  }
  Activate(hardware, definition, kOdd, kBothFields);
  return true;
}

void ApplyAcquireDefToOneField(HardwareResources& hardware, const AcquireDef& definition,
                               FieldIndex field) {
  Activate(hardware, definition, field, MaskOf(field));
}

}  // namespace kd
