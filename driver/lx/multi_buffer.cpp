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

// False when the list has to end early, because a buffer reaches beyond the memory.
bool FillList(const DmaProgram& program, uint32_t count, uint32_t step) {
  uint64_t even = (*program.planes)[kEven].first;
  uint64_t odd = (*program.planes)[kOdd].first;
  for (uint32_t entry = 0; entry < count; entry += 2) {
    list.offsets[entry] = static_cast<uint32_t>(even);
    list.offsets[entry + 1] = static_cast<uint32_t>(odd);
    even += step;
    odd += step;
    if (even > program.target->length || odd > program.target->length) return false;
  }
  return true;
}

// The bridge still writes the dword at the end address, which lies just behind the memory. That is
// harmless only while no field of the list gets that far.
uint32_t EndAddressFor(const DmaProgram& program, uint32_t count) {
  const MemoryDescriptor& memory = *program.target;
  for (uint32_t entry = 0; entry < count; ++entry) {
    const int64_t length = TransferLength(program, entry % 2 == 0 ? kEven : kOdd);
    if (list.offsets[entry] + length > memory.length) {
      return memory.physical + memory.length - sizeof(uint32_t);
    }
  }
  return memory.physical + memory.length;
}

}  // namespace

extern "C" int KD_CDECL kdsTerminateMultiBuffer(KdDmaProgram* opaque) {
  const DmaProgram* program = UsableProgram(opaque);
  if (!program || !list.offsets) return 0;
  PointAt(*program, kEven);
  PointAt(*program, kOdd);
  list = {};
  return 1;
}

extern "C" int KD_CDECL kdsInitialiseMultiBuffer(KdDmaProgram* opaque, uint32_t count,
                                                 uint32_t step, uint32_t** counter) {
  if (count == 0) return kdsTerminateMultiBuffer(opaque);
  const DmaProgram* program = UsableProgram(opaque);
  if (!program || count % 2 != 0) return 0;
  list = {};
  list.offsets = MakeBuffer<uint32_t>(count);
  if (!list.offsets) return 0;

  const bool fits = FillList(*program, count, step);
  WriteFieldRun(*program->registers, Field::DMAEND_E, EndAddressFor(*program, count), kBothFields);
  if (counter) *counter = &list.count;
  list.count = count;
  return fits;
}

extern "C" int KD_CDECL kdsMultiBufferIsr(KdDmaProgram* opaque, int index) {
  const DmaProgram* program = UsableProgram(opaque);
  if (!program || static_cast<uint32_t>(index) >= list.count) return 0;
  return static_cast<int>(PointAt(*program, index));
}

}  // namespace kd
