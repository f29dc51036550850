// Field DMA programs: from a capture window to the bridge's address registers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "driver/framework/bridge/control.h"
#include "driver/framework/bridge/display_surface.h"
#include "driver/framework/bridge/memory.h"

namespace kd {

// Indexes of the per-field arrays below. AcquireDef has them the other way round.
enum FieldIndex : unsigned { kEven = 0, kOdd = 1 };
constexpr FieldMask MaskOf(FieldIndex field) { return 1u << field; }

constexpr unsigned kPlanes = 3;

// Line steps up to this count lines of the target; larger ones are bytes.
constexpr uint16_t kMaxStepInLines = 16;

enum class SnapMode : int32_t { None = 0, Single = 1, Continuous = -1 };

// Where one plane of one field was last programmed to go. Offsets are bytes in the target.
struct PlaneDescriptor {
  const MemoryDescriptor* target;
  int32_t start;  // of the field's area
  int32_t first;  // transferred pixel
  int32_t size;
  int32_t end;
  int32_t pixelSize;  // in 16ths of a byte
  int32_t bytesPerLine;
  int32_t lineSkip;
  uint16_t id;
};

// Indexed by plane * 2 + field.
using PlaneDescriptorSet = std::array<PlaneDescriptor, kPlanes * 2>;

struct DmaProgram {
  const MemoryDescriptor* target = nullptr;
  int32_t targetWidth = 0;   // 0: as wide as the window
  int32_t targetHeight = 0;  // 0: no clipping
  const RegisterObject* registers = nullptr;
  ColorFormat colorFormat = ColorFormat::Grey;
  std::array<uint16_t, 2> lineStep = {2, 2};
  std::array<int32_t, 2> fieldOffset = {0, 0};
  std::array<int32_t, 2> x = {0, 0};
  std::array<int32_t, 2> y = {0, 1};
  int32_t windowWidth = 160;
  int32_t windowHeight = 120;
  FieldMask fieldMask = kBothFields;
  SnapMode mode = SnapMode::Single;
  int32_t bytesUsed = 0;
  PlaneDescriptorSet* planes = nullptr;
};
static_assert(sizeof(DmaProgram) == 72 && sizeof(PlaneDescriptor) == 36);

Status CreateDmaProgram(Owned<DmaProgram>& program, const RegisterObject& registers,
                        PlaneDescriptorSet& planes, ColorFormat format, SnapMode mode,
                        const MemoryDescriptor& target, int32_t targetWidth, int32_t targetHeight);
// Fails with IllegalDisplayFormat when there is no surface that the bridge can write to.
Status CreateDisplayProgram(Owned<DmaProgram>& program, const RegisterObject& registers,
                            PlaneDescriptorSet& planes, const DisplaySurface* surface);

// A board may lack a program; the setters then fail with VideoBufferUndefined.
Status SetDmaColorFormat(DmaProgram* program, ColorFormat format);
Status SetDmaFieldOffset(DmaProgram* program, FieldIndex field, int32_t offset);
Status SetDmaFieldOrigin(DmaProgram* program, FieldIndex field, int32_t x, int32_t y,
                         uint16_t lineStep);
Status SetDmaWindowSize(DmaProgram* program, int32_t width, int32_t height);
Status SetDmaFieldMask(DmaProgram* program, FieldMask fields);
Status SetDmaProgramMode(DmaProgram* program, SnapMode mode);
inline FieldMask GetDmaFieldMask(const DmaProgram* program) {
  return program ? program->fieldMask : 0;
}

// The bytes from the first to the last transferred pixel of a field in plane 0.
int64_t TransferLength(const DmaProgram& program, FieldIndex field);

// The bridge begins a field on a dword, and its first transferred byte is rounded down to one.
// Through the x origin the transfer may so start up to a pixel early. But where the field's area or
// the lines above it end off a dword, the whole field would land early, and out of step with the
// other one.
constexpr bool OnDword(int64_t byte) { return byte % 4 == 0; }

// The start registers keep whole dwords of an address, and the first transferred byte is rounded
// within the target. So lines at `byte` of the target land there only where both begin on a dword
// of memory: a capture buffer that begins off one takes no field at all.
constexpr bool LandsOnDword(const MemoryDescriptor& target, int64_t byte) {
  return OnDword(target.physical) && OnDword(byte);
}

// Gives the byte in the target at which the lines of a field begin, when they cannot land there.
std::optional<int64_t> UnalignedLineStart(const DmaProgram& program, FieldIndex field);

// Both write the address registers and the plane descriptors of the selected fields, or nothing:
// CaptureWindowTooBig means that the window is empty or would leave the target.
Status ProgramCaptureFields(DmaProgram& program);
// Clips the window to the screen first.
Status ProgramDisplayFields(DmaProgram& program);

}  // namespace kd
