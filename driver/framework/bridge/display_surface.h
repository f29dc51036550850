// The display card's frame buffer as a capture target.
#pragma once

#include <cstdint>

#include "driver/framework/base/allocation.h"
#include "driver/framework/base/osport.h"
#include "driver/framework/bridge/color_format.h"
#include "driver/framework/bridge/memory.h"

namespace kd {

struct DisplaySurface {
  ~DisplaySurface();

  MappedMemory memory{};
  ColorFormat colorFormat = ColorFormat::None;
  OsSurface record{};
};

// The display mode code of SETMEMBASE and SETFRAMEBUFFEROFFSET either describes the display or,
// with a top byte of 0, is the offset of the capture buffer in the DMA block.
constexpr uint32_t CaptureOffsetOf(uint32_t displayMode) {
  return displayMode < 0x1000000 ? displayMode : 0;
}

// Fails with IllegalDisplayFormat when there is no frame buffer.
Status CreateDisplaySurface(Owned<DisplaySurface>& surface, uint32_t displayMode);

// Some display cards answer in the whole 64 MB behind their frame buffer. Moves an address out of
// that range and says whether it did.
bool SkipS3Aperture(const DisplaySurface* surface, uint32_t& address);

}  // namespace kd
