/*
 * Serves the pixel, row, column and block commands by copying between the host's buffer and a
 * bank's memory. A transfer of several pixels first turns bank, origin and size into a checked
 * rectangle, cut to the area of interest, and then hands it to CopyOut or CopyIn. The commands
 * tell three outcomes of the lookup apart: a usable place, an empty one for an undefined bank,
 * whose error GetBank has already set, and nothing for a place outside, which the command itself
 * reports.
 */
#include "driver/framework/image/direct_access.h"

#include <algorithm>

#include "driver/framework/commands/slots.h"
#include "driver/framework/image/banks.h"
#include "driver/framework/image/copy_strided.h"

namespace kd {
namespace {

constexpr ErrorCode kOutside = ErrorCode::OutOfRange;

// Relative to the area of interest.
struct Rectangle {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// A checked rectangle of image memory. Empty when the bank is undefined or nothing is left of it.
struct Pixels {
  uint8_t* address;
  int32_t pitch;
  // In bytes, with the 1 for packed pixels already resolved.
  int32_t stride;
  int32_t size;
  int32_t width;
  int32_t height;
};

// Nothing when the rectangle would leave the bank's memory.
std::optional<Pixels> Locate(DeviceHandle& handle, int bank, const Rectangle& area) {
  const std::optional<BankEntry> entry = GetBank(handle, bank);
  if (!entry || area.width <= 0 || area.height <= 0) return Pixels{};
  const int32_t size = entry->access.pixelSize;
  const int32_t stride = StepInBytes(entry->access.pixelStride, size);
  // The last pixel counts with its size alone: ten pixels of 3 bytes at a stride of 4 span 9 * 4 +
  // 3 = 39 bytes.
  uint8_t* address = BankPixelAdr(*entry, handle.aoiX + area.x, handle.aoiY + area.y,
                                  int64_t{area.width - 1} * stride + size, area.height);
  if (!address) return std::nullopt;
  return Pixels{address,    static_cast<int32_t>(entry->access.linePitch), stride, size, area.width,
                area.height};
}

// A row's bank is judged before its coordinates, a column's and a block's after them.
std::optional<Pixels> LocateRow(DeviceHandle& handle, int bank, int32_t x, int32_t y,
                                int32_t count) {
  // Without this, an undefined bank with a bad origin would be reported as out of range instead of
  // as undefined.
  if (!GetBank(handle, bank)) return Pixels{};
  if (!InAoi(handle, x, y)) return std::nullopt;
  return Locate(handle, bank, {x, y, std::min(count, handle.aoiWidth - x), 1});
}

// The column comes back as one row whose pixels lie a line apart.
std::optional<Pixels> LocateColumn(DeviceHandle& handle, int bank, int32_t x, int32_t y,
                                   int32_t count) {
  if (!InAoi(handle, x, y)) return std::nullopt;
  const auto column = Locate(handle, bank, {x, y, 1, std::min(count, handle.aoiHeight - y)});
  if (!column) return std::nullopt;
  // Turned on its side: 50 pixels at a pitch of 768 become a row of 50 with a stride of 768. An
  // empty column gives a width of 0, for which CopyStrided does nothing.
  return Pixels{column->address, 0, column->pitch, column->size, column->height, 1};
}

std::optional<Pixels> LocateBlock(DeviceHandle& handle, int bank, const Rectangle& area) {
  if (!InAoi(handle, area.x, area.y)) return std::nullopt;
  return Locate(handle, bank,
                {area.x, area.y, std::min(area.width, handle.aoiWidth - area.x),
                 std::min(area.height, handle.aoiHeight - area.y)});
}

// The first byte of a pixel; null for an undefined bank, nothing for a place outside.
std::optional<uint8_t*> GetPixelAdr(DeviceHandle& handle, int bank, int32_t x, int32_t y) {
  if (!InAoi(handle, x, y)) return std::nullopt;
  const std::optional<BankEntry> entry = GetBank(handle, bank);
  if (!entry) return nullptr;
  // One byte is enough, as the pixel commands transfer only the first byte of a pixel.
  uint8_t* address = BankPixelAdr(*entry, handle.aoiX + x, handle.aoiY + y, 1, 1);
  return address ? std::optional(address) : std::nullopt;
}

// In the host's buffer the rows follow each other without a gap.
void CopyOut(const Pixels& image, int32_t step, void* buffer) {
  step = StepInBytes(step, image.size);
  for (int32_t row = 0; row < image.height; ++row) {
    // Rows are as long as the rectangle after cutting: a block cut from 100 to 60 pixels puts them
    // 60 steps apart, not 100.
    CopyStrided(static_cast<uint8_t*>(buffer) + row * image.width * step, step,
                image.address + row * image.pitch, image.stride, image.size, image.width);
  }
}

// A step of 0 takes every pixel of every row from the first one in the buffer, which fills the
// area.
void CopyIn(const Pixels& image, int32_t step, const void* buffer) {
  step = StepInBytes(step, image.size);
  for (int32_t row = 0; row < image.height; ++row) {
    CopyStrided(image.address + row * image.pitch, image.stride,
                static_cast<const uint8_t*>(buffer) + row * image.width * step, step, image.size,
                image.width);
  }
}

uint16_t ReadPixel(DeviceHandle& handle, int16_t bank, int16_t x, int16_t y) {
  // A null address means an undefined bank, so the result is 0 and no further error is set.
  if (const auto pixel = GetPixelAdr(handle, bank, x, y)) return *pixel ? **pixel : 0;
  SetErrorFmt(handle, kOutside, "ReadPixel(..,%d,[%d,%d]!)", bank, x, y);
  return 0;
}

void WritePixel(DeviceHandle& handle, int16_t bank, int16_t x, int16_t y, uint16_t value) {
  const auto pixel = GetPixelAdr(handle, bank, x, y);
  if (!pixel) SetErrorFmt(handle, kOutside, "WritePixel(..,%d,[%d,%d]!,%d)", bank, x, y, value);
  // Only the low byte is stored: 0x1FF writes 0xFF.
  if (pixel && *pixel) **pixel = static_cast<uint8_t>(value);
}

uint8_t* GetRowAdr(DeviceHandle& handle, int16_t bank, int32_t y) {
  // Column 0 of the area of interest. Only that byte is checked; CopyImageTo tests the length of
  // its rows beforehand.
  if (const auto row = GetPixelAdr(handle, bank, 0, y)) return *row;
  SetErrorFmt(handle, kOutside, "GetRowAdr(..,%d,%d!)", bank, y);
  return nullptr;
}

// Image memory is always mapped.
void ReleaseRowAdr(DeviceHandle& /*handle*/) {}

void ReadRow(DeviceHandle& handle, int16_t bank, int32_t x, int32_t y, int32_t count, int32_t step,
             void* buffer) {
  // Also taken for an empty result, where there is nothing to copy and the message below would be
  // wrong.
  if (const auto row = LocateRow(handle, bank, x, y, count)) return CopyOut(*row, step, buffer);
  SetErrorFmt(handle, kOutside, "ReadRow(..,%d,[%d,%d]!,%d,%d,..)", bank, x, y, count, step);
}

void WriteRow(DeviceHandle& handle, int16_t bank, int32_t x, int32_t y, int32_t count, int32_t step,
              const void* buffer) {
  if (const auto row = LocateRow(handle, bank, x, y, count)) return CopyIn(*row, step, buffer);
  SetErrorFmt(handle, kOutside, "WriteRow(..,%d,[%d,%d]!,%d,%d,..)", bank, x, y, count, step);
}

void ReadCol(DeviceHandle& handle, int16_t bank, int32_t x, int32_t y, int32_t count, int32_t step,
             void* buffer) {
  if (const auto col = LocateColumn(handle, bank, x, y, count)) return CopyOut(*col, step, buffer);
  SetErrorFmt(handle, kOutside, "ReadCol(..,%d,[%d,%d]!,%d,%d,..)", bank, x, y, count, 0);
}

void WriteCol(DeviceHandle& handle, int16_t bank, int32_t x, int32_t y, int32_t count, int32_t step,
              const void* buffer) {
  if (const auto col = LocateColumn(handle, bank, x, y, count)) return CopyIn(*col, step, buffer);
  SetErrorFmt(handle, kOutside, "WriteCol(..,%d,[%d,%d],%d,%d,..)", bank, x, y, count, step);
}

void ReadBlock(DeviceHandle& handle, int16_t bank, int32_t x, int32_t y, int32_t w, int32_t h,
               int32_t step, void* buffer) {
  if (const auto area = LocateBlock(handle, bank, {x, y, w, h}))
    return CopyOut(*area, step, buffer);
  SetErrorFmt(handle, kOutside, "ReadBlock(,%d,[%d,%d]!,%d,%d,%d,)", bank, x, y, w, h, step);
}

void WriteBlock(DeviceHandle& handle, int16_t bank, int32_t x, int32_t y, int32_t w, int32_t h,
                int32_t step, const void* buffer) {
  if (const auto area = LocateBlock(handle, bank, {x, y, w, h})) return CopyIn(*area, step, buffer);
  SetErrorFmt(handle, kOutside, "WriteBlock(,%d,[%d,%d]!,%d,%d,%d,)", bank, x, y, w, h, step);
}

}  // namespace

// Both limits are included. In an area 100 wide, x = 100 passes: a row from there is cut to 0
// pixels and copies nothing, while a single pixel is transferred if the bank's memory reaches that
// far.
bool InAoi(const DeviceHandle& handle, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x <= handle.aoiWidth && y <= handle.aoiHeight;
}

// Looks at the installed handler itself, so the answer changes once another ReadRow is installed.
bool ReadsRowsDirectly(const DeviceHandle& handle) { return Holds<Slot::ReadRow, ReadRow>(handle); }

// Overwrites entries that InstallDefaultAccess sets, so it must come later. Pixel lists, lines and
// CopyImageTo keep their defaults, which reach memory through the pixel and row slots set here.
void InstallDirectAccess(DeviceHandle& handle) {
  Install<Slot::ReadPixel, ReadPixel>(handle);
  Install<Slot::WritePixel, WritePixel>(handle);
  Install<Slot::GetRowAdr, GetRowAdr>(handle);
  Install<Slot::ReleaseRowAdr, ReleaseRowAdr>(handle);
  Install<Slot::ReadRow, ReadRow>(handle);
  Install<Slot::WriteRow, WriteRow>(handle);
  Install<Slot::ReadCol, ReadCol>(handle);
  Install<Slot::WriteCol, WriteCol>(handle);
  Install<Slot::WriteBlock, WriteBlock>(handle);
  Install<Slot::ReadBlock, ReadBlock>(handle);
}

}  // namespace kd
