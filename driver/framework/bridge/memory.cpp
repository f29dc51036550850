#include "driver/framework/bridge/memory.h"

#include "driver/framework/base/osport.h"

namespace kd {

MappedMemory::~MappedMemory() {
  if (mapping_) osUnmapPhysical(osGetContext(), mapping_);
}

bool MappedMemory::Map(uint32_t physical, uint32_t length) {
  void* context = osGetContext();
  mapping_ = osMapPhysical(context, physical, length, 0);
  if (!mapping_) return false;
  area_ = {physical, 0, static_cast<uint8_t*>(osGetLinearAddress(context, mapping_)), length};
  return area_.linear != nullptr;
}

CaptureBuffer::~CaptureBuffer() {
  if (block_) osFreeMemory(osGetContext(), block_);
}

Status CaptureBuffer::AllocDmaMemory(uint32_t offset) {
  constexpr uint32_t kBlockSize = 0x200000;
  constexpr uint32_t kBoundary = 0x400000;
  void* context = osGetContext();
  block_ = osAllocContigMemory(context, kBlockSize, kBoundary);
  if (!block_) return Status::CaptureBufferEmpty;
  const uint32_t physical = osGetPhysicalAddress(context, block_);
  if (physical == 0) return Status::CaptureBufferEmpty;
  const uint32_t size = osGetMemorySize(context, block_);
  auto* linear = static_cast<uint8_t*>(osGetLinearAddress(context, block_));
  if (!linear || offset >= size) return Status::CaptureBufferEmpty;
  area_ = {physical + offset, 0, linear + offset, size - offset};
  return Status::Ok;
}

}  // namespace kd
