// Memory that the kernel-driver layer hands out: mapped device windows and the DMA block.
#pragma once

#include <cstdint>

#include "driver/framework/base/errors.h"

namespace kd {

struct MemoryDescriptor {
  uint32_t physical;
  uint32_t offset;
  uint8_t* linear;
  uint32_t length;
};

// A range of physical addresses, mapped into the process for as long as this lives.
class MappedMemory {
 public:
  MappedMemory() = default;
  ~MappedMemory();
  MappedMemory(const MappedMemory&) = delete;
  MappedMemory& operator=(const MappedMemory&) = delete;

  bool Map(uint32_t physical, uint32_t length);
  const MemoryDescriptor& Area() const { return area_; }

 private:
  MemoryDescriptor area_{};
  void* mapping_ = nullptr;
};

// The physically contiguous block that the bridge captures into.
class CaptureBuffer {
 public:
  CaptureBuffer() = default;
  ~CaptureBuffer();
  CaptureBuffer(const CaptureBuffer&) = delete;
  CaptureBuffer& operator=(const CaptureBuffer&) = delete;

  // The buffer is the block from `offset` on. Fails with CaptureBufferEmpty.
  Status AllocDmaMemory(uint32_t offset);
  const MemoryDescriptor& Area() const { return area_; }

 private:
  MemoryDescriptor area_{};
  void* block_ = nullptr;
};

}  // namespace kd
