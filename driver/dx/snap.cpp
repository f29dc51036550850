#include "driver/dx/snap.h"

#include "driver/dx/device_info.h"
#include "driver/dx/dmsd_scaler.h"
#include "driver/dx/dx.h"
#include "driver/framework/base/timing.h"
#include "driver/framework/commands/slots.h"

namespace kd {
namespace {

constexpr uint32_t kCaptureMilliseconds = 200;

// Calls act(program, letter) for each program that has fields, the display's first. The letter ends
// an error's context: "o" for overlay, "c" for the capture buffer.
template <typename Act>
void ForEachActiveProgram(const DeviceHandle& handle, Act act) {
  const HardwareResources& hardware = HardwareOf(handle);
  if (GetDmaFieldMask(hardware.displayProgram.get())) act(*hardware.displayProgram, 'o');
  if (GetDmaFieldMask(hardware.captureProgram.get())) act(*hardware.captureProgram, 'c');
}

void AckFieldStatusDx(const RegisterObject& registers) {
  constexpr uint16_t kOffset = OffsetOf(Register::INTR);
  WriteRegister(registers, kOffset, ReadRegister(registers, kOffset) | kIntrStatusBits);
}

void EnableFieldCaptureDx(const RegisterObject& registers, SnapMode mode, FieldMask fields) {
  ClearCaptureErrors(registers);
  WriteField(registers, Field::CAP_ANY, 0);
  if (mode == SnapMode::Single) {
    WriteFieldRun(registers, Field::FLDDONE_E, 1, fields);
    WriteFieldRun(registers, Field::CAP_SINGLE_E, 1, fields);
  } else {
    WriteFieldRun(registers, Field::CAP_CONT_E, 1, fields);
  }
}

// Without the spread window, the acquire definition's window is the decoder's crop.
bool CropFits(const DeviceHandle& handle) {
  const BoardData& data = DataOf(handle);
  const AcquireDef& definition = data.acquireDef;
  return data.spreadWindow ||
         (FitsDmsdSize(definition.width[KD_ODD]) && FitsDmsdSize(definition.lines[KD_ODD]));
}

// Nor does the decoder scale then. A video mode gives it the whole picture of its standard as the
// crop, in place of the window that the definition gave it.
bool CheckCropWindow(DeviceHandle& handle) {
  const BoardData& data = DataOf(handle);
  // The spread window takes its crop from the timing commands; a window too big is refused as
  // the programs start.
  if (data.spreadWindow || !CropFits(handle)) return true;
  const int32_t width = data.acquireDef.width[KD_ODD];
  const int32_t lines = data.acquireDef.lines[KD_ODD];
  const DmsdState& decoder = DmsdOf(handle).state;
  if (decoder.cropWidth.Holds(width) && decoder.cropHeight.Holds(lines)) return true;
  SetErrorFmt(handle, ErrorCode::IllegalArgument,
              "snap window %dx%d != crop %dx%d, hand the acquire definition back", width, lines,
              decoder.cropWidth.Value(), decoder.cropHeight.Value());
  return false;
}

// A decoder that delivers another size than the bridge expects gives a garbled picture, so nothing
// starts when it cannot be told.
Status StartFieldDmaDx(DeviceHandle& handle, const DmaProgram& program) {
  if (!CropFits(handle)) return Status::CaptureWindowTooBig;
  DmsdHandle& decoder = DmsdOf(handle);
  const Status status =
      FirstFailure({DmsdSetOutputFormat(decoder, program.colorFormat),
                    DmsdSetOutputSize(decoder, program.windowWidth, program.windowHeight)});
  if (Failed(status)) return status;
  SetDmaModeByFormat(*program.registers, program.colorFormat, program.fieldMask);
  RestartFifo(*program.registers);
  SetBusMaster(*HardwareOf(handle).busInterface, true);
  EnableFieldCaptureDx(*program.registers, program.mode, program.fieldMask);
  return Status::Ok;
}

Status StartCaptureDmaDx(DeviceHandle& handle, HardwareResources& hardware) {
  if (const Status status = CheckCaptureProgram(hardware); Failed(status)) return status;
  AckFieldStatusDx(hardware.Registers());
  return StartCaptureDma(handle, hardware, StartFieldDmaDx);
}

bool TakeErrorBit(const RegisterObject& registers, Field bit) {
  if (!ReadField(registers, bit)) return false;
  WriteField(registers, bit, 1);
  return true;
}

Status WaitCaptureDoneDx(const RegisterObject& registers, FieldMask fields) {
  for (const uint32_t start = osGetTickCount(); ReadField(registers, Field::CAP_SINGLE);) {
    for (const FieldIndex field : {kOdd, kEven}) {
      if (!(fields & MaskOf(field))) continue;
      if (TakeErrorBit(registers, Field::CORRUPT_E + field)) return Status::FifoOverrun;
      if (TakeErrorBit(registers, Field::AERROR_E + field)) return Status::AddressOverrun;
    }
    if (TicksSince(start) > kCaptureMilliseconds) return Status::CaptureTimeout;
  }
  return Status::Ok;
}

void StopContinuousCaptureDx(const DeviceHandle& handle) {
  WriteField(RegistersOf(handle), Field::CAP_CONT, 0);
}

void DisableCaptureDmaDx(const DeviceHandle& handle) {
  StopContinuousCaptureDx(handle);
  SetBusMaster(*HardwareOf(handle).busInterface, false);
}

void SnapDx(DeviceHandle& handle, SnapMode mode, uint16_t wait) {
  HardwareResources& hardware = HardwareOf(handle);
  if (!CheckFieldMasks(handle, hardware) || !CheckCropWindow(handle)) return;
  // A crop that the decoder cannot hold is refused as the programs start.
  if (CropFits(handle) && !CheckFieldStarts(handle, hardware, "Snap")) return;
  ForEachActiveProgram(handle, [&](DmaProgram& program, char /*letter*/) {
    SetDmaProgramMode(&program, mode);
    if (&program == hardware.captureProgram.get()) {
      ReportFailure(handle, StartCaptureDmaDx(handle, hardware), "Snap()sc");
    } else {
      ReportFailure(handle, StartDisplayDma(handle, hardware, StartFieldDmaDx), "Snap(%d,%d)so",
                    static_cast<int>(mode), wait);
    }
  });
  if (CallSlot<Slot::GetDeviceInfo>(handle, kItemStatus, 0, 0) & dmsd::kStatusNoLock) {
    SetErrorIfNone(handle, ErrorCode::Acquisition);
  }
  if (wait == 0) return;
  ForEachActiveProgram(handle, [&](const DmaProgram& program, char letter) {
    const Status status = WaitCaptureDoneDx(hardware.Registers(), program.fieldMask);
    ReportFailure(handle, status, "Snap()w%c", letter);
    if (!Failed(status)) DisableCaptureDmaDx(handle);
  });
}

void StopContinousSnapDx(DeviceHandle& handle) {
  if (!DataOf(handle).continuousSnap) return;
  ForEachActiveProgram(handle, [&](const DmaProgram&, char) { StopContinuousCaptureDx(handle); });
  DataOf(handle).continuousSnap = false;
}

void SingleSnapDx(DeviceHandle& handle, uint16_t wait) {
  StopContinousSnapDx(handle);
  SnapDx(handle, SnapMode::Single, wait);
}

void ContinousSnapDx(DeviceHandle& handle) {
  if (DataOf(handle).continuousSnap) return;
  SnapDx(handle, SnapMode::Continuous, 0);
  DataOf(handle).continuousSnap = true;
}

void AbortSnapDx(DeviceHandle& handle) {
  ForEachActiveProgram(handle, [&](const DmaProgram&, char) { DisableCaptureDmaDx(handle); });
  DataOf(handle).continuousSnap = false;
}

}  // namespace

void InstallSnapCommandsDx(DeviceHandle& handle) {
  Install<Slot::SingleSnap, SingleSnapDx, HasHardware>(handle);
  Install<Slot::ContinousSnap, ContinousSnapDx, HasHardware>(handle);
  Install<Slot::StopContinousSnap, StopContinousSnapDx, HasHardware>(handle);
  Install<Slot::AbortSnap, AbortSnapDx, HasHardware>(handle);
}

}  // namespace kd
