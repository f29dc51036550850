/*
 * Works out where each plane of a video field lies in its target memory and writes start
 * addresses, line skips and end addresses to the bridge. The setters only store values in a
 * DmaProgram; ProgramCaptureFields and ProgramDisplayFields bring them to the registers, once the
 * selected fields have passed Fits. The capture path takes the window as it is, while the display
 * path first clips a copy of the program to the target.
 */
#include "driver/framework/bridge/dma_program.h"

#include <algorithm>

namespace kd {
namespace {

constexpr int64_t kDword = 4;
// Rounds towards minus infinity: -1 becomes -4, so a start in front of the target is still
// negative when Fits tests it.
constexpr int64_t RoundDown(int64_t bytes) { return bytes & ~(kDword - 1); }
constexpr int64_t RoundUp(int64_t bytes) { return RoundDown(bytes + kDword - 1); }

// A pixel size of 32 makes 640 pixels 1280 bytes, and a reduced size of 1 makes them 40.
constexpr int64_t BytesOf(int64_t pixels, int32_t pixelSize) {
  return (pixels * pixelSize) >> kPixelSizeShift;
}

// One plane of one field, in numbers too wide to overflow.
struct PlaneLayout {
  int64_t start;
  int64_t first;
  int64_t size;
  // Ends with the last row's last byte, whereas `size` also counts the skip behind that row.
  int64_t transferLength;
  int64_t bytesPerLine;
  int64_t lineSkip;
  int32_t pixelSize;
};

struct FieldLayout {
  std::array<PlaneLayout, kPlanes> planes;
  unsigned planeCount;
  int64_t areaEnd;
};

// Lays out one plane from its pixel size. For 640 by 240 pixels of size 32 in a target 1024 wide,
// a step of 2 lines gives 2048 bytes per line, a stride of 4096, a skip of 2816, a size of 983040
// and a transfer length of 980224.
PlaneLayout LayOutPlane(const DmaProgram& program, FieldIndex field, int64_t start,
                        int32_t pixelSize) {
  const uint16_t step = program.lineStep[field];
  const bool stepInLines = step <= kMaxStepInLines;
  const bool useTargetWidth = program.targetWidth > 0 && stepInLines;
  const int64_t bytesPerLine =
      BytesOf(useTargetWidth ? program.targetWidth : program.windowWidth, pixelSize);
  // A step above kMaxStepInLines is itself the stride in bytes, and the target's width then plays
  // no part in bytesPerLine.
  const int64_t stride = stepInLines ? step * bytesPerLine : step;
  const int64_t rowBytes = BytesOf(program.windowWidth, pixelSize);
  const int64_t origin = BytesOf(program.x[field], pixelSize) + program.y[field] * bytesPerLine;
  return {.start = start,
          .first = RoundDown(start + origin),
          .size = RoundUp(program.windowHeight * stride),
          .transferLength = (program.windowHeight - 1) * stride + rowBytes,
          .bytesPerLine = bytesPerLine,
          .lineSkip = stride - rowBytes,
          .pixelSize = pixelSize};
}

// The planes of a field lie one behind the other.
FieldLayout LayOutField(const DmaProgram& program, const ColorFormatEntry& format,
                        FieldIndex field) {
  FieldLayout layout{{}, format.packed ? 1 : kPlanes, program.fieldOffset[field]};
  for (unsigned plane = 0; plane < layout.planeCount; ++plane) {
    const int32_t pixelSize = plane == 0 ? format.pixelSize : format.reducedPixelSize;
    // `areaEnd` is where the next plane starts. Planar4 at 640 by 240, with a step of 1 and no
    // target width, takes 153600, 38400 and 38400 bytes, so the area ends 230400 behind the
    // field's offset.
    layout.planes[plane] = LayOutPlane(program, field, layout.areaEnd, pixelSize);
    layout.areaEnd += layout.planes[plane].size;
  }
  return layout;
}

bool Fits(const DmaProgram& program, FieldIndex field, const FieldLayout& layout) {
  const MemoryDescriptor& target = *program.target;
  if (program.windowWidth <= 0 || program.windowHeight <= 0) return false;
  if (program.lineStep[field] == 0 || layout.areaEnd > target.length) return false;
  // The bridge moves whole dwords, and a capture buffer need not begin on one.
  const int64_t misalignment = target.physical % kDword;
  // Nothing but the board's timing ends a line. When it sends less than the window, a negative
  // skip, from lines that overlap, would lead the bridge back in front of the field.
  const auto inside = [&](const PlaneLayout& plane) {
    // `areaEnd` leaves the origin out, so each plane's reach from its origin is tested here. A
    // window of 640 pixels in a target 320 wide, at size 32 and step 1, has a skip of -640 and is
    // refused.
    return plane.first >= 0 && plane.lineSkip >= 0 &&
           RoundUp(plane.first + plane.transferLength) - misalignment <= target.length;
  };
  return std::all_of(layout.planes.begin(), layout.planes.begin() + layout.planeCount, inside);
}

// Even planes get 0, 2 and 4, odd ones 1, 3 and 5. WritePlane adds the number to DMA_1_E and
// STRIDE_1_E, so those register fields must keep this order.
constexpr uint16_t PlaneId(FieldIndex field, unsigned plane) { return plane * 2 + field; }

void WritePlane(const DmaProgram& program, const PlaneDescriptor& descriptor) {
  (*program.planes)[descriptor.id] = descriptor;
  const uint32_t address = descriptor.target ? descriptor.target->physical + descriptor.first : 0;
  WriteField(*program.registers, Field::DMA_1_E + descriptor.id, address);
  WriteField(*program.registers, Field::STRIDE_1_E + descriptor.id, descriptor.lineSkip);
}

void SetPlaneDescriptor(const DmaProgram& program, uint16_t id, const PlaneLayout& plane) {
  WritePlane(program, {.target = program.target,
                       .start = static_cast<int32_t>(plane.start),
                       .first = static_cast<int32_t>(plane.first),
                       .size = static_cast<int32_t>(plane.size),
                       .end = static_cast<int32_t>(plane.first + plane.size),
                       .pixelSize = plane.pixelSize,
                       .bytesPerLine = static_cast<int32_t>(plane.bytesPerLine),
                       .lineSkip = static_cast<int32_t>(plane.lineSkip),
                       .id = id});
}

void ClearPlaneDescriptor(const DmaProgram& program, uint16_t id) {
  PlaneDescriptor cleared{};
  cleared.id = id;
  WritePlane(program, cleared);
}

// The end address is all that stops a board which delivers more than the window. So it stays
// inside the target, although a plane's size counts the gap behind its last line.
uint32_t EndAddressOf(const MemoryDescriptor& target, const PlaneLayout& plane) {
  // The bridge's address counter does not carry beyond 4 MB.
  constexpr uint32_t kPageMask = ~0x3FFFFFu;
  const int64_t end = std::min(int64_t{target.physical} + plane.first + plane.size,
                               RoundDown(int64_t{target.physical} + target.length));
  const auto first = static_cast<uint32_t>(target.physical + plane.first);
  const auto last = static_cast<uint32_t>(end - 1);
  // A plane of 0x20000 bytes from 0x13F0000 would end in the next 4 MB page, so the result is cut
  // to 0x13FFFFF. Within one page, 0xF0000 bytes from 0x1000000 give 0x10EFFFE if the target
  // reaches that far.
  return ((first & kPageMask) == (last & kPageMask) ? last : last & kPageMask) - 1;
}

void ProgramField(DmaProgram& program, FieldIndex field, const FieldLayout& layout) {
  // Runs over all planes so that a packed format clears what a planar one left in planes 1 and 2.
  for (unsigned plane = 0; plane < kPlanes; ++plane) {
    if (plane < layout.planeCount) {
      SetPlaneDescriptor(program, PlaneId(field, plane), layout.planes[plane]);
    } else {
      ClearPlaneDescriptor(program, PlaneId(field, plane));
    }
  }
  // A field has one end register, and the last plane lies highest, so its end covers the planes
  // before it.
  WriteField(*program.registers, Field::DMAEND_E + field,
             EndAddressOf(*program.target, layout.planes[layout.planeCount - 1]));
  program.bytesUsed = static_cast<int32_t>(layout.areaEnd - program.fieldOffset[field]);
}

Status ProgramFields(DmaProgram& program, const ColorFormatEntry& format) {
  const FieldLayout layouts[] = {LayOutField(program, format, kEven),
                                 LayOutField(program, format, kOdd)};
  const auto selected = [&](FieldIndex field) { return program.fieldMask & MaskOf(field); };
  // Both fields are tested before either is written, so a refusal changes no register. With no
  // field selected nothing is written and the result is Ok.
  for (const FieldIndex field : {kEven, kOdd}) {
    if (selected(field) && !Fits(program, field, layouts[field])) {
      return Status::CaptureWindowTooBig;
    }
  }
  for (const FieldIndex field : {kEven, kOdd}) {
    if (selected(field)) ProgramField(program, field, layouts[field]);
  }
  return Status::Ok;
}

// Moves both origins by the same amount so the fields keep their distance. Origins of -10 and -8
// with an extent of 480 become 0 and 2 with 470.
void ClipNegativeOrigin(std::array<int32_t, 2>& origins, int32_t& extent) {
  const int32_t outside = std::min({origins[kEven], origins[kOdd], 0});
  extent += outside;
  for (int32_t& origin : origins) origin -= outside;
}

void ClipDmaWindow(DmaProgram& program) {
  if (program.lineStep[kEven] > kMaxStepInLines) return;
  if (program.targetWidth > 0) {
    // Runs before the negative origin is cut off, because the room includes the hidden pixels: at
    // x -10 in a target 640 wide, a window of 700 shrinks to 650 here and to 640 below.
    const int32_t room = program.targetWidth - std::ranges::max(program.x);
    program.windowWidth = std::min(program.windowWidth, room);
  }
  // Steps of 0 in both fields would divide by zero; they are left for Fits to refuse.
  if (const int32_t step = std::ranges::max(program.lineStep); program.targetHeight > 0 && step) {
    const int32_t room = (program.targetHeight - std::ranges::max(program.y)) / step;
    program.windowHeight = std::min(program.windowHeight, room);
  }
  ClipNegativeOrigin(program.x, program.windowWidth);
  ClipNegativeOrigin(program.y, program.windowHeight);
}

Status RefuseFormat(DmaProgram& program) {
  program.bytesUsed = 0;
  return Status::IllegalVideoFormat;
}

// The change runs only for a program that exists, so the setters may be called with null.
template <typename Change>
Status ChangeProgram(DmaProgram* program, Change change) {
  if (!program) return Status::VideoBufferUndefined;
  change();
  return Status::Ok;
}

}  // namespace

Status CreateDmaProgram(Owned<DmaProgram>& program, const RegisterObject& registers,
                        PlaneDescriptorSet& planes, ColorFormat format, SnapMode mode,
                        const MemoryDescriptor& target, int32_t targetWidth, int32_t targetHeight) {
  // The program keeps pointers to the target, the registers and the planes, so these must outlive
  // it.
  program = Make<DmaProgram>(DmaProgram{.target = &target,
                                        .targetWidth = targetWidth,
                                        .targetHeight = targetHeight,
                                        .registers = &registers,
                                        .colorFormat = format,
                                        .mode = mode,
                                        .planes = &planes});
  return program ? Status::Ok : Status::OutOfMemory;
}

Status CreateDisplayProgram(Owned<DmaProgram>& program, const RegisterObject& registers,
                            PlaneDescriptorSet& planes, const DisplaySurface* surface) {
  if (!surface || surface->colorFormat == ColorFormat::None) return Status::IllegalDisplayFormat;
  return CreateDmaProgram(program, registers, planes, surface->colorFormat, SnapMode::Continuous,
                          surface->memory.Area(), surface->record.width, surface->record.height);
}

Status SetDmaColorFormat(DmaProgram* program, ColorFormat format) {
  return ChangeProgram(program, [&] { program->colorFormat = format; });
}

Status SetDmaFieldOffset(DmaProgram* program, FieldIndex field, int32_t offset) {
  return ChangeProgram(program, [&] { program->fieldOffset[field] = offset; });
}

Status SetDmaFieldOrigin(DmaProgram* program, FieldIndex field, int32_t x, int32_t y,
                         uint16_t lineStep) {
  return ChangeProgram(program, [&] {
    program->x[field] = x;
    program->y[field] = y;
    program->lineStep[field] = lineStep;
  });
}

Status SetDmaWindowSize(DmaProgram* program, int32_t width, int32_t height) {
  return ChangeProgram(program, [&] {
    program->windowWidth = width;
    program->windowHeight = height;
  });
}

Status SetDmaFieldMask(DmaProgram* program, FieldMask fields) {
  return ChangeProgram(program, [&] { program->fieldMask = fields; });
}

Status SetDmaProgramMode(DmaProgram* program, SnapMode mode) {
  return ChangeProgram(program, [&] { program->mode = mode; });
}

int64_t TransferLength(const DmaProgram& program, FieldIndex field) {
  const ColorFormatEntry* format = GetColorFormat(program.colorFormat);
  return format ? LayOutPlane(program, field, 0, format->pixelSize).transferLength : 0;
}

std::optional<int64_t> UnalignedLineStart(const DmaProgram& program, FieldIndex field) {
  const ColorFormatEntry* format = GetColorFormat(program.colorFormat);
  if (!format) return std::nullopt;
  const FieldLayout layout = LayOutField(program, *format, field);
  for (unsigned plane = 0; plane < layout.planeCount; ++plane) {
    const PlaneLayout& laidOut = layout.planes[plane];
    // The x origin is left out, since the start of the line matters here and not that of the
    // window.
    const int64_t lineStart = laidOut.start + program.y[field] * laidOut.bytesPerLine;
    // Lines above the target are clipped, or refused as the field is programmed.
    if (lineStart >= 0 && !LandsOnDword(*program.target, lineStart)) return lineStart;
  }
  return std::nullopt;
}

Status ProgramCaptureFields(DmaProgram& program) {
  const ColorFormatEntry* format = GetColorFormat(program.colorFormat);
  return format ? ProgramFields(program, *format) : RefuseFormat(program);
}

Status ProgramDisplayFields(DmaProgram& program) {
  const ColorFormatEntry* format = GetColorFormat(program.colorFormat);
  if (!format) return RefuseFormat(program);
  if (program.fieldMask == 0) return Status::NoFieldSelected;
  DmaProgram clipped = program;
  ClipDmaWindow(clipped);
  const Status status = ProgramFields(clipped, *format);
  // A failure keeps the host's window. After a success the clipped one replaces it, so a later
  // call starts from the smaller window until the setters are used again.
  if (!Failed(status)) program = clipped;
  return status;
}

}  // namespace kd
