#include "driver/framework/bridge/hardware_resources.h"

#include "driver/framework/bridge/acquire_def.h"

namespace kd {
namespace {

Status CreateCaptureBuffer(HardwareResources& hardware, uint32_t offset) {
  if (const Status status = hardware.captureBuffer.AllocDmaMemory(offset); Failed(status)) {
    return status;
  }
  // The plane descriptors get their target when a field is programmed: until then a bank view of
  // the buffer would have no line pitch, and every pixel of it would be the buffer's first byte.
  const MemoryDescriptor& area = hardware.captureBuffer.Area();
  return CreateDmaProgram(hardware.captureProgram, hardware.Registers(), hardware.planeSet,
                          ColorFormat::Grey, SnapMode::Single, area, 0, 0);
}

}  // namespace

Status CreateHardwareResources(DeviceHandle& handle, Owned<HardwareResources>& hardware,
                               const BoardSelection& selection, ResetHardware reset) {
  // The display, the bridge's configuration space and the DMA memory are all reached through the
  // layer's context.
  if (!osGetContext()) return Status::NoPciBios;
  hardware = Make<HardwareResources>();
  if (!hardware) return Status::OutOfMemory;

  // A board works without a display.
  CreateDisplaySurface(hardware->displaySurface, selection.displayMode);
  const DisplaySurface* surface = hardware->displaySurface.get();

  Status status = OpenBusInterface(hardware->busInterface, selection.locationWord,
                                   selection.memoryBase, surface);
  if (Failed(status)) return status;

  status = reset(handle, *hardware);
  if (!Failed(status)) {
    status = CreateCaptureBuffer(*hardware, CaptureOffsetOf(selection.displayMode));
  }
  if (!Failed(status)) {
    status = CreateDisplayProgram(hardware->displayProgram, hardware->Registers(),
                                  hardware->planeSet, surface);
  }
  ClearIntrStatus(hardware->Registers());
  return status;
}

void FreeHardwareResources(Owned<HardwareResources> hardware) {
  if (!hardware || !hardware->busInterface) return;
  const RegisterObject& registers = hardware->Registers();
  WriteFieldRun(registers, Field::CAP_CONT_E, 0, kBothFields);
  ClearI2CControl(registers);
  ClearIntrStatus(registers);
  // A field may still be on its way, so bus mastering ends before any memory is given back.
  CloseBusInterface(std::move(hardware->busInterface));
}

Status CheckCaptureProgram(const HardwareResources& hardware) {
  const DmaProgram* program = hardware.captureProgram.get();
  if (!program || program->target->length == 0) return Status::CaptureBufferUndefined;
  return program->fieldMask == 0 ? Status::NoFieldSelected : Status::Ok;
}

Status StartFieldDma(DeviceHandle& /*handle*/, const DmaProgram& program) {
  SetDmaModeByFormat(*program.registers, program.colorFormat, program.fieldMask);
  RestartFifo(*program.registers);
  ClearCaptureStatus(*program.registers);
  return Status::Ok;
}

Status StartCaptureDma(DeviceHandle& handle, HardwareResources& hardware, StartFields start) {
  Status status = CheckCaptureProgram(hardware);
  if (!Failed(status)) status = ProgramCaptureFields(*hardware.captureProgram);
  return Failed(status) ? status : start(handle, *hardware.captureProgram);
}

Status StartDisplayDma(DeviceHandle& handle, HardwareResources& hardware, StartFields start) {
  DmaProgram* program = hardware.displayProgram.get();
  if (!program) return Status::IllegalDisplayFormat;
  if (program->fieldMask == 0) return Status::NoFieldSelected;
  const Status status = ProgramDisplayFields(*program);
  return Failed(status) ? status : start(handle, *program);
}

bool CheckFieldMasks(DeviceHandle& handle, const HardwareResources& hardware) {
  const FieldMask shared = GetDmaFieldMask(hardware.captureProgram.get()) &
                           GetDmaFieldMask(hardware.displayProgram.get());
  if (shared) SetErrorIfNone(handle, ErrorCode::IllegalArgument, "Snap * overlapping fields");
  return !shared;
}

namespace {

// Whether the lines of the field that `element` of the acquire definition describes can land at
// `byte` of `memory`.
bool CheckLineStart(DeviceHandle& handle, const char* context, int element,
                    const MemoryDescriptor& memory, int64_t byte) {
  if (LandsOnDword(memory, byte)) return true;
  // No width or offset helps a buffer that itself begins off a dword.
  if (!OnDword(memory.physical)) {
    SetTableError(handle, Status::CaptureBufferMisaligned, "%s", context);
  } else {
    SetErrorFmt(handle, ErrorCode::IllegalArgument,
                "acquire field%d lines begin at byte %d!, not on a dword: change the width or the "
                "offset",
                element, static_cast<int>(byte));
  }
  return false;
}

}  // namespace

bool CheckProgramFieldStarts(DeviceHandle& handle, const DmaProgram* program, const char* context) {
  for (const FieldIndex field : {kOdd, kEven}) {
    if (!(GetDmaFieldMask(program) & MaskOf(field))) continue;
    const std::optional<int64_t> lineStart = UnalignedLineStart(*program, field);
    if (lineStart &&
        !CheckLineStart(handle, context, ElementOf(field), *program->target, *lineStart)) {
      return false;
    }
  }
  return true;
}

bool CheckFieldStarts(DeviceHandle& handle, const HardwareResources& hardware,
                      const char* context) {
  return CheckProgramFieldStarts(handle, hardware.displayProgram.get(), context) &&
         CheckProgramFieldStarts(handle, hardware.captureProgram.get(), context);
}

}  // namespace kd
