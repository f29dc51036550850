#include "driver/dx/sequence.h"

#include <algorithm>
#include <span>

#include "driver/dx/acquire.h"
#include "driver/dx/device_info.h"
#include "driver/dx/dx.h"
#include "driver/framework/bridge/acquire_def.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/device/interrupts.h"

namespace kd {
namespace {

constexpr const char* kCommand = "CaptureSequence";
constexpr int32_t kThreadRuns = 1;
constexpr int32_t kNotStarted = -1;
constexpr uint32_t kDword = 4;

// All that a sequence needs, taken from the host's list before anything starts.
struct SequenceCaptureParams {
  DeviceHandle* handle;
  uint16_t frames;
  void* semaphore;
  Buffer<uint32_t> bufferOffsets = nullptr;
  AcquireDef definition{};
  // Within a buffer, for the bridge's even and odd registers. Those take elements 0 and 1 of the
  // definition here, the other way round from a snap.
  std::array<uint32_t, 2> fieldOffsets{};
  // Counted at one byte per pixel, whatever the format. Hosts size their buffers by it.
  uint64_t frameSize = 0;
};

void PlanFields(SequenceCaptureParams& sequence) {
  AcquireDef& definition = sequence.definition;
  const uint32_t lower =
      std::min(TargetOffset(definition.target[0]), TargetOffset(definition.target[1]));
  for (const int element : {0, 1}) {
    const uint32_t distance = TargetOffset(definition.target[element]) - lower;
    const bool isBelow = definition.y[element] > definition.y[1 - element];
    definition.target[element] = sequence.bufferOffsets[0] + distance;
    sequence.fieldOffsets[element] = distance + (isBelow ? definition.width[0] : 0);
  }
  sequence.frameSize =
      uint64_t{definition.fieldsPerFrame} * definition.lines[0] * definition.width[0];
}

// The definition with its fields placed in `buffer`, as the sequence places them in buffer 0.
AcquireDef DefinitionFor(const SequenceCaptureParams& sequence, int buffer) {
  AcquireDef definition = sequence.definition;
  for (uint32_t& target : std::span(definition.target).first(2)) {
    target += sequence.bufferOffsets[buffer] - sequence.bufferOffsets[0];
  }
  return definition;
}

// The capture program as the sequence's snap programs it, with the fields in `buffer`.
DmaProgram SnapProgramFor(const DeviceHandle& handle, const SequenceCaptureParams& sequence,
                          int buffer) {
  DmaProgram program = *HardwareOf(handle).captureProgram;
  const AcquireDef definition = DefinitionFor(sequence, buffer);
  LayOutFields(&program, definition, CapturedFieldsOf(definition));
  return program;
}

// How far beyond the start of a buffer the bridge will write: to a field's last pixel, unless the
// end address stops it before.
uint64_t ReachOf(const SequenceCaptureParams& sequence, const DmaProgram& program) {
  uint64_t reach = 0;
  for (const FieldIndex field : {kEven, kOdd}) {
    if (!(program.fieldMask & MaskOf(field))) continue;
    const uint64_t length = std::min<uint64_t>(TransferLength(program, field), sequence.frameSize);
    reach = std::max(reach, sequence.fieldOffsets[field] + length);
  }
  return reach;
}

// A buffer is refused where the snap that starts the sequence would refuse its fields: else the
// capture would never start, or start with fields out of place.
bool CheckBuffers(DeviceHandle& handle, const SequenceCaptureParams& sequence) {
  const uint64_t reach =
      std::max(sequence.frameSize, ReachOf(sequence, SnapProgramFor(handle, sequence, 0)));
  for (int i = 0; i < sequence.frames; ++i) {
    const uint32_t offset = sequence.bufferOffsets[i];
    const DmaProgram program = SnapProgramFor(handle, sequence, i);
    if (sequence.frameSize < kDword || offset + reach > program.target->length) {
      SetErrorFmt(handle, ErrorCode::IllegalArgument, "%s, buffer %d at $%x!", kCommand, i, offset);
      return false;
    }
    if (!CheckProgramFieldStarts(handle, &program, kCommand)) return false;
  }
  return true;
}

// Null after an error. `frames` is not 0.
Owned<SequenceCaptureParams> PlanSequence(DeviceHandle& handle, uint16_t frames,
                                          const KdSequenceList* list, void* semaphore) {
  if (!list) {
    SetErrorIfNone(handle, ErrorCode::IllegalArgument, kCommand);
    return nullptr;
  }
  Owned<SequenceCaptureParams> sequence = Make<SequenceCaptureParams>(&handle, frames, semaphore);
  if (sequence) sequence->bufferOffsets = MakeBuffer<uint32_t>(frames);
  if (!sequence || !sequence->bufferOffsets) {
    SetErrorIfNone(handle, ErrorCode::OutOfMemory);
    return nullptr;
  }
  const KdSequenceBuffer* buffers = list->buffers;
  for (int i = 0; i < frames; ++i) sequence->bufferOffsets[i] = buffers[i].offset;
  CallSlot<Slot::GetAcquireDef>(handle, &sequence->definition);
  PlanFields(*sequence);
  return CheckBuffers(handle, *sequence) ? std::move(sequence) : nullptr;
}

void ProgramBuffer(const SequenceCaptureParams& sequence, int buffer) {
  const HardwareResources& hardware = HardwareOf(*sequence.handle);
  const MemoryDescriptor& memory = hardware.captureBuffer.Area();
  for (const FieldIndex field : {kEven, kOdd}) {
    const uint32_t start = sequence.bufferOffsets[buffer] + sequence.fieldOffsets[field];
    // The lower field's end lies a line beyond its buffer, but never beyond the memory.
    const auto end =
        static_cast<uint32_t>(std::min<uint64_t>(start + sequence.frameSize, memory.length));
    WriteField(hardware.Registers(), Field::DMAEND_E + field, memory.physical + end - kDword);
    for (const Field plane : {Field::DMA_1_E, Field::DMA_2_E, Field::DMA_3_E}) {
      WriteField(hardware.Registers(), plane + field, memory.physical + start);
    }
  }
}

bool WaitForCaptureStart(DeviceHandle& handle) {
  constexpr int kMaxPolls = 200;
  for (int poll = 0; poll < kMaxPolls; ++poll) {
    if (CallSlot<Slot::GetDeviceInfo>(handle, kItemCaptureBits, 0, 0) != 0) return true;
    platform::Sleep(1);
  }
  SetTableError(handle, Status::CaptureTimeout, "%s", kCommand);
  return false;
}

// False when the sequence is to stop.
bool WaitForField(DeviceHandle& handle) {
  const std::atomic<bool>& stop = DxOf(handle).sequence.stop;
  if (!stop) CallSlot<Slot::WaitForIntr>(handle, KD_INTR_FIELD_BEGIN, 0);
  return !stop;
}

// The field that is under way began before the capture did, so the first frame starts with a later
// one. Returns as that one begins.
bool WaitForFirstField(DeviceHandle& handle, const AcquireDef& definition) {
  if (!WaitForField(handle)) return false;
  const int wanted = definition.flags & KD_ACQUIRE_FIELDS;
  if (definition.fieldsPerFrame == 1 || wanted == kBothFields) return true;
  return wanted == CallSlot<Slot::GetDeviceInfo>(handle, kItemField, 0, 0) + 1 ||
         WaitForField(handle);
}

// False when it was cut short. Every field interrupts as it begins, captured or not, so a frame
// takes two interrupts even if it consists of one field.
bool CaptureFrames(const SequenceCaptureParams& sequence) {
  DeviceHandle& handle = *sequence.handle;
  if (!WaitForFirstField(handle, sequence.definition)) return false;
  for (int frame = 0; frame < sequence.frames; ++frame) {
    const bool last = frame + 1 == sequence.frames;
    if (!WaitForField(handle)) return false;
    if (last) CallSlot<Slot::StopContinousSnap>(handle);
    if (!WaitForField(handle)) return false;
    if (!last) ProgramBuffer(sequence, frame + 1);
    if (sequence.semaphore) platform::PostSemaphore(sequence.semaphore);
  }
  return true;
}

void RunSequenceCapture(SequenceCaptureParams& sequence) {
  DeviceHandle& handle = *sequence.handle;
  CallSlot<Slot::SetAcquireDef>(handle, &sequence.definition);
  const uint16_t oldMask = CallSlot<Slot::SetIntrMask>(handle, KD_QUERY);
  CallSlot<Slot::SetIntrMask>(handle, oldMask | KD_INTR_FIELD_BEGIN);
  const uint16_t oldState = CallSlot<Slot::SelIntr>(handle, 1);

  CallSlot<Slot::ContinousSnap>(handle);
  ProgramBuffer(sequence, 0);
  // A complete sequence has stopped its capture, and the host may have started the next already.
  const bool complete = WaitForCaptureStart(handle) && CaptureFrames(sequence);
  if (!complete) CallSlot<Slot::StopContinousSnap>(handle);

  CallSlot<Slot::SetIntrMask>(handle, oldMask);
  CallSlot<Slot::SelIntr>(handle, oldState);
}

void SequenceCaptureThread(void* parameters) {
  const Owned<SequenceCaptureParams> sequence(static_cast<SequenceCaptureParams*>(parameters));
  RunSequenceCapture(*sequence);
}

// A host learns of a sequence's last frame before its thread has tidied up.
void JoinSequenceThread(SequenceThreadState& state) {
  if (state.thread) platform::JoinThread(std::exchange(state.thread, nullptr));
  state.handle = nullptr;
  state.stop = false;
}

void CaptureSequence(DeviceHandle& handle, uint16_t frames, const KdSequenceList* list) {
  if (frames == 0) return;
  JoinSequenceThread(DxOf(handle).sequence);
  if (const auto sequence = PlanSequence(handle, frames, list, nullptr)) {
    RunSequenceCapture(*sequence);
  }
}

int32_t StartSequenceCapture(DeviceHandle& handle, uint16_t frames, const KdSequenceList* list,
                             void* semaphore) {
  if (!Require(handle, HasHardware, "StartSequenceCapture")) return kNotStarted;
  if (frames == 0) return kThreadRuns;
  SequenceThreadState& state = DxOf(handle).sequence;
  JoinSequenceThread(state);
  SequenceCaptureParams* sequence = PlanSequence(handle, frames, list, semaphore).release();
  if (!sequence) return kNotStarted;

  // The addresses have to move on within a blanking interval.
  state.thread = platform::StartThread(SequenceCaptureThread, sequence, platform::Priority::Raised);
  if (!state.thread) {
    Release()(sequence);
    return kNotStarted;
  }
  state.handle = &handle;
  return kThreadRuns;
}

}  // namespace

void InstallSequenceCommands(DeviceHandle& handle) {
  Install<Slot::CaptureSequence, CaptureSequence, HasHardware>(handle);
  Install<Slot::StartSequenceCapture, StartSequenceCapture>(handle);
}

void EndSequence(BoardData& data, const DeviceHandle* handle) {
  constexpr uint32_t kSomeFieldsMilliseconds = 100;
  SequenceThreadState& state = static_cast<DxData&>(data).sequence;
  if (!state.thread || (handle && handle != state.handle)) return;
  state.stop = true;
  // The thread notices at the next field. Without a signal there is none, and it has to be woken.
  while (!platform::WaitForThread(state.thread, kSomeFieldsMilliseconds)) {
    if (data.interruptWaiters > 0) DisconnectInterrupt(data);
  }
  JoinSequenceThread(state);
}

}  // namespace kd
