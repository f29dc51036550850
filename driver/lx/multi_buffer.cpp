// The multi-buffer exports: a host moves the capture from buffer to buffer at every field
// interrupt, while the capture itself runs on.
#include "driver/framework/bridge/dma_program.h"

namespace kd {
namespace {

// One for the whole library. Entry 2k is the offset of buffer k's even field in the capture memory,
// entry 2k + 1 that of its odd field.
struct MultiBufferList {
  Buffer<uint32_t> offsets;
  uint32_t count;  // hosts are given its address
};

constinit MultiBufferList list{};

DmaProgram* UsableProgram(KdDmaProgram* opaque) {
  auto* program = reinterpret_cast<DmaProgram*>(opaque);
  return program && program->planes ? program : nullptr;
}

Status PointAt(const DmaProgram& program, uint32_t entry) {
  PlaneDescriptor& plane = (*program.planes)[entry % 2];
  if (!plane.target) return Status::Ok;
  plane.first = static_cast<int32_t>(list.offsets[entry]);
  return WriteField(*program.registers, Field::DMA_1_E + plane.id,
                    plane.target->physical + list.offsets[entry]);
}

// False when the list has to end early, because a buffer reaches beyond the memory, or would
// begin off a dword of memory: the bridge would put such a buffer's fields early.
bool FillList(const DmaProgram& program, uint32_t count, uint32_t step) {
  uint64_t even = (*program.planes)[kEven].first;
  uint64_t odd = (*program.planes)[kOdd].first;
  for (uint32_t entry = 0; entry < count; entry += 2) {
    if (!LandsOnDword(*program.target, even) || !LandsOnDword(*program.target, odd)) return false;
    list.offsets[entry] = static_cast<uint32_t>(even);
    list.offsets[entry + 1] = static_cast<uint32_t>(odd);
    even += step;
    odd += step;
    if (even > program.target->length || odd > program.target->length) return false;
  }
  return true;
}

}  // namespace

extern "C" int KD_CDECL kdsTerminateMultiBuffer(KdDmaProgram* program) {
  const DmaProgram* dma = UsableProgram(program);
  if (!dma || !list.offsets) return 0;
  PointAt(*dma, kEven);
  PointAt(*dma, kOdd);
  list = {};
  return 1;
}

extern "C" int KD_CDECL kdsInitialiseMultiBuffer(KdDmaProgram* program, uint32_t count,
                                                 uint32_t step, uint32_t** counter) {
  if (count == 0) return kdsTerminateMultiBuffer(program);
  const DmaProgram* dma = UsableProgram(program);
  if (!dma || count % 2 != 0) return 0;
  list = {};
  list.offsets = MakeBuffer<uint32_t>(count);
  if (!list.offsets) return 0;

  const bool fits = FillList(*dma, count, step);
  // The bridge still writes the dword at its end address, so that is the memory's last one.
  const uint32_t end = dma->target->physical + dma->target->length - sizeof(uint32_t);
  WriteFieldRun(*dma->registers, Field::DMAEND_E, end, kBothFields);
  if (counter) *counter = &list.count;
  list.count = count;
  return fits;
}

extern "C" int KD_CDECL kdsMultiBufferIsr(KdDmaProgram* program, int index) {
  const DmaProgram* dma = UsableProgram(program);
  if (!dma || static_cast<uint32_t>(index) >= list.count) return 0;
  return static_cast<int>(PointAt(*dma, index));
}

}  // namespace kd
