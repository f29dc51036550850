/*
 * Turns a display mode code into a request for the frame buffer, maps what the system returns and
 * derives the pixel format from its depth. CreateDisplaySurface hands the surface over only when
 * all steps have worked; on an earlier return the destructor releases a buffer already obtained.
 * SkipS3Aperture relies on the mapped address to keep other windows out of the card's range.
 */
#include "driver/framework/bridge/display_surface.h"

#include "driver/framework/base/options.h"

namespace kd {
namespace {

// Parts of the display mode code.
constexpr uint32_t kModeHasOffset = 0x80000000;
constexpr uint32_t kModeHasPreset = 0x40000000;
// The low byte belongs to the preset numbers, so offsets are multiples of 256: 0x80012345 gives
// 0x12300.
constexpr uint32_t kModeOffset = 0x00FFFF00;
constexpr uint32_t LayerFlagsOf(uint32_t mode) { return (mode >> 24) & 0xF; }
// In 0x40000022 the size and depth numbers are both 2, which means 800 by 600 at 16 bits.
constexpr uint32_t PresetSizeOf(uint32_t mode) { return (mode >> 4) & 0xF; }
constexpr uint32_t PresetDepthOf(uint32_t mode) { return mode & 0xF; }

// Flags of osGetDisplaySurface.
constexpr uint32_t kSurfaceHasOffset = 0x100;
constexpr uint32_t kSurfaceHasPreset = 0x200;

// Entry 0 of either table also stands for every number beyond it.
void ApplyPreset(OsSurface& record, uint32_t mode) {
  constexpr uint16_t kSizes[][2] = {{1024, 768}, {640, 480}, {800, 600}, {1280, 1024}};
  constexpr uint16_t kDepths[] = {8, 15, 16, 24, 32};
  const auto& size = kSizes[PresetSizeOf(mode) < std::size(kSizes) ? PresetSizeOf(mode) : 0];
  record.width = size[0];
  record.height = size[1];
  record.bitsPerPixel = kDepths[PresetDepthOf(mode) < std::size(kDepths) ? PresetDepthOf(mode) : 0];
}

ColorFormat FormatOfDepth(uint16_t bitsPerPixel) {
  if (bitsPerPixel == 8) return ColorFormat::Grey;
  if (bitsPerPixel == 15 || bitsPerPixel == 16) return ColorFormat::Rgb16;
  // A depth of 24 has no format and gives None, which CreateDisplayProgram refuses.
  return bitsPerPixel == 32 ? ColorFormat::Rgb32 : ColorFormat::None;
}

}  // namespace

DisplaySurface::~DisplaySurface() {
  if (record.physical != 0) osReleaseDisplaySurface(0, &record);
}

Status CreateDisplaySurface(Owned<DisplaySurface>& surface, uint32_t displayMode) {
  Owned<DisplaySurface> created = Make<DisplaySurface>();
  if (!created) return Status::OutOfMemory;

  OsSurface& record = created->record;
  uint32_t flags = LayerFlagsOf(displayMode);
  if (displayMode & kModeHasOffset) {
    record.offset = displayMode & kModeOffset;
    flags |= kSurfaceHasOffset;
  }
  if (displayMode & kModeHasPreset) {
    ApplyPreset(record, displayMode);
    flags |= kSurfaceHasPreset;
  }
  osGetDisplaySurface(0, &record, flags);
  // Overrides the system's answer before the format is derived from it.
  if (driverOptions.forcedBitsPerPixel > 0) record.bitsPerPixel = driverOptions.forcedBitsPerPixel;
  created->colorFormat = FormatOfDepth(record.bitsPerPixel);
  if (record.physical == 0) return Status::IllegalDisplayFormat;

  // The pitch may count pixels, and those have up to four bytes.
  const uint32_t size =
      driverOptions.displayBytes ? driverOptions.displayBytes : record.height * record.pitch;
  if (!created->memory.Map(record.physical + record.offset, size * 4)) {
    return Status::IllegalDisplayFormat;
  }
  surface = std::move(created);
  return Status::Ok;
}

bool SkipS3Aperture(const DisplaySurface* surface, uint32_t& address) {
  constexpr uint16_t kVendor = 0x5333;
  constexpr uint16_t kDevices[] = {0x8880, 0x88F0};
  constexpr uint32_t kApertureSize = 0x4000000;
  if (!surface || surface->record.vendor != kVendor) return false;
  if (surface->record.device != kDevices[0] && surface->record.device != kDevices[1]) return false;
  const uint32_t aperture = surface->memory.Area().physical;
  // With a frame buffer at 0xE0000000, an address of 0xE1000000 moves to 0xE4000000, while
  // 0xE4000000 itself is already outside. Testing for a smaller address first keeps the unsigned
  // difference from wrapping.
  if (address < aperture || address - aperture >= kApertureSize) return false;
  address = aperture + kApertureSize;
  return true;
}

}  // namespace kd
