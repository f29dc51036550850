#include "driver/digitizer/snap.h"

#include "driver/digitizer/device_info.h"
#include "driver/digitizer/lca0.h"
#include "driver/framework/base/timing.h"
#include "driver/framework/bridge/acquire_def.h"
#include "driver/framework/bridge/control.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/device/worker.h"

namespace kd {
namespace {

// Of any board of this library.
constinit std::atomic<SnapMode> lastSnapMode = SnapMode::None;

// Reports the last of the differences, and returns false if there is one. The snap goes on
// regardless.
bool CheckAcquireGeometry(DeviceHandle& handle, FieldMask fields) {
  const DigitizerData& data = DigitizerOf(handle);
  const AcquireDef& definition = data.acquireDef;
  const int timingWidth = data.timingRams[kPixelRam].capturedEntries;
  const int timingHeight = data.timingRams[kLineRam].capturedEntries;
  char text[128] = "";

  if (fields == kBothFields && definition.width[KD_ODD] != definition.width[KD_EVEN]) {
    FormatText(text, "acquire widths - field0=%d != field1=%d", definition.width[KD_ODD],
               definition.width[KD_EVEN]);
  }
  if (fields == kBothFields && definition.lines[KD_ODD] != definition.lines[KD_EVEN]) {
    FormatText(text, "acquire heights - field0=%d != field1=%d", definition.lines[KD_ODD],
               definition.lines[KD_EVEN]);
  }
  for (const FieldIndex field : {kEven, kOdd}) {
    if (!(fields & MaskOf(field))) continue;
    const int element = ElementOf(field);
    if (definition.width[element] != timingWidth) {
      FormatText(text, "acquire width field%d=%d != timing width=%d", element,
                 definition.width[element], timingWidth);
    }
    if (definition.lines[element] != timingHeight) {
      FormatText(text, "acquire height field%d=%d != timing height=%d", element,
                 definition.lines[element], timingHeight);
    }
  }
  // A video mode makes the stored definition fit its timing, while the programs keep their window.
  const WindowSize armed = data.programWindow;
  if (!*text && (armed.width != timingWidth || armed.lines != timingHeight)) {
    FormatText(text, "snap window %dx%d != timing %dx%d, hand the acquire definition back",
               armed.width, armed.lines, timingWidth, timingHeight);
  }
  // It also asks for the fields of a frame that the stored definition names.
  const FieldLayout laidOut = data.programFields;
  const FieldLayout asked = FieldsOf(definition);
  if (!*text && laidOut != asked) {
    FormatText(text, "snap fields %d/%d != acquire fields %d/%d, hand the acquire definition back",
               laidOut.fields, laidOut.perFrame, asked.fields, asked.perFrame);
  }
  if (!*text) return true;
  SetErrorIfNone(handle, ErrorCode::IllegalArgument, text);
  return false;
}

enum class Arming {
  Done,     // also for a program without fields
  Failed,   // or armed in a window that does not fit
  Refused,  // the board cannot deliver the program's colour format; no DMA was started
};

Arming Arm(DeviceHandle& handle, DmaProgram* program, decltype(StartCaptureDma) start,
           SnapMode mode, const char* errorTag) {
  if (GetDmaFieldMask(program) == 0) return Arming::Done;
  if (kDigitizerBoard.prepareFormat &&
      kDigitizerBoard.prepareFormat(handle, program->colorFormat) == ColorFormat::None) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument,
                "Snap(%d,%d)%s - colour format %d! not possible on this board",
                static_cast<int>(mode), 0, errorTag, static_cast<int>(program->colorFormat));
    return Arming::Refused;
  }
  const bool fits = CheckAcquireGeometry(handle, program->fieldMask);
  SetDmaProgramMode(program, mode);
  const Status status = start(handle, HardwareOf(handle), StartFieldDma);
  ReportFailure(handle, status, "Snap(%d,%d)%s", static_cast<int>(mode), 0, errorTag);
  return fits && !Failed(status) ? Arming::Done : Arming::Failed;
}

// False when a program is in a colour format that the board cannot deliver, or has a field that
// cannot begin where its lines do: the snap must then request no field, or pixels of another size
// or in another place than the host expects would reach memory.
bool Snap(DeviceHandle& handle, SnapMode mode) {
  DigitizerData& data = DigitizerOf(handle);
  if (lastSnapMode.exchange(mode) == mode && !data.windowChanged) return true;

  // The flag stays set after a failure or a window that does not fit, so that the next snap reports
  // it too.
  data.windowChanged = true;
  const HardwareResources& hardware = *data.hardware;
  if (!CheckFieldMasks(handle, hardware)) return true;
  if (!CheckFieldStarts(handle, hardware, "Snap")) return false;
  const Arming display = Arm(handle, hardware.displayProgram.get(), StartDisplayDma, mode, "so");
  const Arming capture = Arm(handle, hardware.captureProgram.get(), StartCaptureDma, mode, "sc");
  data.windowChanged = display != Arming::Done || capture != Arming::Done;
  return display != Arming::Refused && capture != Arming::Refused;
}

// Polls at least once. False when the time ran out.
template <typename Condition>
bool WaitUntil(DeviceHandle& handle, uint32_t milliseconds, Condition condition) {
  const Timeout timeout(milliseconds);
  while (!condition() && !timeout.Elapsed() && !DataOf(handle).closing) continue;
  return !timeout.Expired();
}

// Until all of these status bits are clear.
bool WaitSportWordBits(DeviceHandle& handle, uint16_t bits, uint32_t milliseconds) {
  return WaitUntil(handle, milliseconds,
                   [&] { return (SportReadWord(handle, kCaptureStatusDevice) & bits) == 0; });
}

// Until one of them is.
bool WaitSportWordBitsClear(DeviceHandle& handle, uint16_t bits, uint32_t milliseconds) {
  return WaitUntil(handle, milliseconds,
                   [&] { return (SportReadWord(handle, kCaptureStatusDevice) & bits) != bits; });
}

// The LCA remembers a request until the field begins.
void RequestFields(DeviceHandle& handle, FieldMask fields) {
  WriteLca0Field(handle, kFieldRequest, fields);
  WriteLca0Field(handle, kFieldRequest, 0);
}

int32_t FailSnap(DeviceHandle& handle, const char* text) {
  SetErrorIfNone(handle, ErrorCode::Acquisition, text);
  return static_cast<int32_t>(ErrorCode::Acquisition);
}

int32_t WaitForIdle(DeviceHandle& handle, uint32_t milliseconds) {
  const bool idle = WaitSportWordBits(handle, kCapturing | kRequestsPending, milliseconds);
  return idle ? kSnapDone : FailSnap(handle, "no syncs detected");
}

// Takes whichever field comes next.
int32_t SnapStartingField(DeviceHandle& handle, bool wait, uint32_t timeout) {
  RequestFields(handle, kBothFields);
  if (!wait) return kSnapDone;
  if (!WaitSportWordBitsClear(handle, kRequestsPending, 2 * timeout)) {
    return FailSnap(handle, "no field started");
  }
  WriteLca0Field(handle, kAcquireEnable, 0);
  return WaitForIdle(handle, 2 * timeout);
}

// `first` is the field to begin with, or both for whichever comes next.
void RequestFrame(DeviceHandle& handle, FieldMask first, bool twoFields, uint32_t timeout) {
  RequestFields(handle, first);
  if (first != kBothFields) {
    const bool begun = WaitSportWordBits(handle, kRequestsPending, timeout);
    if (twoFields) RequestFields(handle, begun ? first ^ kBothFields : kBothFields);
  } else if (!twoFields) {
    WaitSportWordBitsClear(handle, kRequestsPending, timeout);
    WriteLca0Field(handle, kAcquireEnable, 0);
  }
}

void StoreTimeout(DigitizerData& data, uint16_t argument) {
  constexpr uint16_t kMaxMilliseconds = 10000;
  if (argument > kMaxMilliseconds) {
    data.snapTimeout = (argument - kMaxMilliseconds) * 1000;
  } else if (argument > 1) {
    data.snapTimeout = argument;
  }
  if (data.snapTimeout == 0) data.snapTimeout = 1;
}

void Abort(DeviceHandle& handle) {
  WriteLca0Field(handle, kFieldRequest, 0);
  WriteLca0Field(handle, kAcquireEnable, 0);
  WriteLca0Field(handle, kAbortRegister, 0);
  const auto idle = [&] {
    return CallSlot<Slot::GetDeviceInfo>(handle, kItemCapturing, 0, 0) == 0;
  };
  if (!WaitUntil(handle, DigitizerOf(handle).snapTimeout, idle))
    FailSnap(handle, "Abort() timeout");
}

void ResumeAcquisition(DeviceHandle& handle) {
  WriteLca0Field(handle, kAcquireEnable, 1);
  WriteLca0Field(handle, kFieldRequest, kBothFields);
}

}  // namespace

int32_t SingleSnap(DeviceHandle& handle, uint16_t wait) {
  DigitizerData& data = DigitizerOf(handle);
  const bool deliverable = Snap(handle, SnapMode::Single);
  StoreTimeout(data, wait);
  if (!deliverable) {
    data.continuousSnap = false;
    return static_cast<int32_t>(ErrorCode::IllegalArgument);
  }
  // A snap that waits reports an overrun of its own fields, not one that an earlier capture left.
  if (wait != 0) ClearCaptureErrors(RegistersOf(handle));

  const AcquireDef& definition = data.acquireDef;
  int32_t result = kSnapDone;
  WriteLca0Field(handle, kAcquireEnable, 1);
  if (definition.flags & KD_ACQUIRE_START_WAIT) {
    result = SnapStartingField(handle, wait != 0, data.snapTimeout);
  } else {
    RequestFrame(handle, definition.flags & KD_ACQUIRE_FIELDS, definition.fieldsPerFrame > 1,
                 data.snapTimeout);
    if (wait != 0) result = WaitForIdle(handle, data.snapTimeout);
  }
  // The LCA has sent every line; only the bridge knows whether they all reached memory.
  if (wait != 0) {
    const Status status = ReportCaptureErrors(handle);
    if (Failed(status) && result == kSnapDone) {
      result = static_cast<int32_t>(GetErrorTableEntry(status).code);
    }
  }
  data.continuousSnap = false;
  return result;
}

void ContinousSnap(DeviceHandle& handle) {
  if (!Snap(handle, SnapMode::Continuous)) return;
  DataOf(handle).continuousSnap = true;
  ResumeAcquisition(handle);
}

Status ReportCaptureErrors(DeviceHandle& handle) {
  const Status status = CheckCaptureErrors(RegistersOf(handle));
  ReportFailure(handle, status, "SingleSnap()");
  return status;
}

void StopFieldRequests(DeviceHandle& handle) {
  WriteLca0Field(handle, kAcquireEnable, 0);
  WriteLca0Field(handle, kFieldRequest, 0);
  DataOf(handle).continuousSnap = false;
}

int32_t AbortSnap(DeviceHandle& handle) {
  Abort(handle);
  DataOf(handle).continuousSnap = false;
  return 0;
}

CapturePause::CapturePause(DeviceHandle& handle, Kind kind)
    : handle_(handle), kind_(kind), wasRunning_(DataOf(handle).continuousSnap) {
  if (wasRunning_ && kind_ == kHoldFields) Abort(handle_);
  if (wasRunning_ && kind_ == kRestart) CallSlot<Slot::StopContinousSnap>(handle_);
}

CapturePause::~CapturePause() {
  if (wasRunning_ && kind_ == kHoldFields) ResumeAcquisition(handle_);
  if (wasRunning_ && kind_ == kRestart) CallSlot<Slot::ContinousSnap>(handle_);
}

}  // namespace kd
