/*
 * Carries out the larger image commands by leaning on simpler ones. Blocks are cut into rows;
 * columns, lines and rows that cannot be copied in one go become lists of points; and a list
 * becomes single calls of ReadPixel or WritePixel. Each step goes through the handle's slots, so a
 * handler installed later for a simple command also serves those built on it. CopyImageTo stands
 * apart and moves whole rows of bank 0 between two handles.
 */
#include "driver/framework/image/default_access.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "driver/framework/commands/slots.h"
#include "driver/framework/image/banks.h"
#include "driver/framework/image/copy_strided.h"

namespace kd {
namespace {

// The templates below serve both directions: Data is void for a read, const void for a write.
template <typename Data>
constexpr bool kWrites = std::is_const_v<Data>;

template <typename Data>
auto* Bytes(Data* buffer) {
  return static_cast<std::conditional_t<kWrites<Data>, const uint8_t, uint8_t>*>(buffer);
}

// Too large a coordinate must stay outside the area of interest when it is narrowed.
template <typename Narrow>
Narrow Saturate(int64_t value) {
  return static_cast<Narrow>(std::clamp<int64_t>(value, std::numeric_limits<Narrow>::min(),
                                                 std::numeric_limits<Narrow>::max()));
}

// Returns whether anything had to change. With a maximum of 640, origin 600 and extent 100 become
// 600 and 40; an origin of -10 becomes 0 while the extent stays 100, and an origin beyond the
// maximum leaves an extent of 0.
bool ClampAOI(int32_t& origin, int32_t& extent, int32_t maximum) {
  const bool inside = origin >= 0 && origin + extent <= maximum;
  origin = std::clamp(origin, 0, maximum);
  extent = std::min(extent, maximum - origin);
  return !inside;
}

int32_t SetAOI(DeviceHandle& handle, int16_t x, int16_t y, uint16_t w, uint16_t h) {
  int32_t left = x;
  int32_t top = y;
  int32_t width = w;
  int32_t height = h;
  const bool clampedX = ClampAOI(left, width, handle.block->maxWidth);
  const bool clampedY = ClampAOI(top, height, handle.block->maxHeight);
  handle.aoiX = left;
  handle.aoiY = top;
  handle.aoiWidth = width;
  handle.aoiHeight = height;
  // The clamped area is already stored here, so AoiClamped tells of a changed area in force, not
  // of a refusal.
  const ErrorCode result = clampedX || clampedY ? ErrorCode::AoiClamped : ErrorCode::None;
  SetErrorIfNone(handle, result);
  return static_cast<int32_t>(result);
}

// Each pixel is one byte in the buffer, `step` bytes after the one before. Coordinates are
// saturated because 70000 cut to 16 bits would be 4464, perhaps a valid column; it becomes 32767
// instead.
template <typename Data>
int32_t TransferPixelList(DeviceHandle& handle, int16_t bank, const KdPoint* points, int32_t count,
                          int32_t step, Data* buffer) {
  for (int32_t i = 0; i < count; ++i) {
    const auto x = Saturate<int16_t>(points[i].x);
    const auto y = Saturate<int16_t>(points[i].y);
    if constexpr (kWrites<Data>) {
      CallSlot<Slot::WritePixel>(handle, bank, x, y, Bytes(buffer)[i * step]);
    } else {
      Bytes(buffer)[i * step] = CallSlot<Slot::ReadPixel>(handle, bank, x, y);
    }
  }
  return count;
}

// `list` writes at most `capacity` points and returns their number.
template <typename Data, typename List>
void TransferPoints(DeviceHandle& handle, int16_t bank, int64_t capacity, int32_t step,
                    Data* buffer, List list) {
  if (capacity < 0) return;
  const Buffer<KdPoint> points = MakeBuffer<KdPoint>(capacity);
  if (!points) return SetErrorIfNone(handle, ErrorCode::OutOfMemory);
  constexpr Slot kSlot = kWrites<Data> ? Slot::WritePixelList : Slot::ReadPixelList;
  // The list is complete before the slot is called, and the points live only until it returns.
  CallSlot<kSlot>(handle, bank, points.get(), list(points.get()), step, buffer);
}

template <typename Data>
void TransferRun(DeviceHandle& handle, int16_t bank, KdPoint start, KdPoint direction,
                 int32_t count, int32_t step, Data* buffer) {
  TransferPoints(handle, bank, count, step, buffer, [&](KdPoint* points) {
    for (int64_t i = 0; i < count; ++i) {
      points[i] = {Saturate<int32_t>(start.x + i * direction.x),
                   Saturate<int32_t>(start.y + i * direction.y)};
    }
    return count;
  });
}

template <typename Data>
void TransferRowByPixels(DeviceHandle& handle, int16_t bank, int32_t x, int32_t y, int32_t count,
                         int32_t step, Data* buffer) {
  // Cut at the right edge: with a width of 100, 20 pixels from x = 90 become 10. A start beyond
  // the edge gives a negative count, and nothing is transferred.
  count = Saturate<int32_t>(std::min<int64_t>(count, int64_t{handle.aoiWidth} - x));
  if (count < 0) return;
  // Left of the area of interest there is no row to copy, only pixels to refuse.
  if (handle.block->bytesPerPixel != 1 || (!kWrites<Data> && step != 1) || x < 0) {
    return TransferRun(handle, bank, {x, y}, {1, 0}, count, step, buffer);
  }
  // The address must go back through ReleaseRowAdr after the copy; a null one was never held.
  uint8_t* row = CallSlot<Slot::GetRowAdr>(handle, bank, y);
  if (!row) return;
  if constexpr (kWrites<Data>) {
    // Writes take any source step here, so a step of 0 fills the row with one value.
    CopyStrided(row + x, 1, Bytes(buffer), step, 1, count);
  } else {
    CopyStrided(Bytes(buffer), 1, row + x, 1, 1, count);
  }
  CallSlot<Slot::ReleaseRowAdr>(handle, bank, y, row);
}

template <typename Data>
void TransferColByPixels(DeviceHandle& handle, int16_t bank, int32_t x, int32_t y, int32_t count,
                         int32_t step, Data* buffer) {
  TransferRun(handle, bank, {x, y}, {0, 1}, count, step, buffer);
}

template <typename Data>
void TransferBlockByRows(DeviceHandle& handle, int16_t bank, int32_t x, int32_t y, int32_t w,
                         int32_t h, int32_t step, Data* buffer) {
  constexpr Slot kSlot = kWrites<Data> ? Slot::WriteRow : Slot::ReadRow;
  for (int64_t row = 0; row < h; ++row) {
    // The offset uses the full `w` even where the row slot copies fewer pixels: with w = 10 and
    // step 1, row 3 starts at byte 30.
    CallSlot<kSlot>(handle, bank, x, Saturate<int32_t>(y + row), w, step,
                    Bytes(buffer) + row * w * step);
  }
}

// The points of a line that lie in the area of interest; unlike a single pixel, a line does not
// reach its last row and column.
int32_t LinePoints(const DeviceHandle& handle, KdPoint from, KdPoint to, KdPoint* points) {
  int64_t at[] = {from.x, from.y};
  const int64_t delta[] = {to.x - at[0], to.y - at[1]};
  const int major = std::abs(delta[0]) >= std::abs(delta[1]) ? 0 : 1;
  const int minor = 1 - major;
  const int64_t length = std::abs(delta[major]);
  const int64_t rise = std::abs(delta[minor]);

  int32_t count = 0;
  // The sign of the error decides when the minor axis moves. From (0, 0) to (4, 2) it starts at 0,
  // and the points visited are (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2).
  int64_t error = 2 * rise - length;
  for (int64_t i = 0; i <= length; ++i) {
    if (static_cast<uint16_t>(at[0]) < handle.aoiWidth &&
        static_cast<uint16_t>(at[1]) < handle.aoiHeight) {
      points[count++] = {static_cast<int32_t>(at[0]), static_cast<int32_t>(at[1])};
    }
    at[major] += delta[major] < 0 ? -1 : 1;
    if (error > 0) {
      at[minor] += delta[minor] < 0 ? -1 : 1;
      error -= 2 * length;
    }
    error += 2 * rise;
  }
  return count;
}

template <typename Data>
void TransferLine(DeviceHandle& handle, int16_t bank, int32_t x0, int32_t y0, int32_t x1,
                  int32_t y1, int32_t step, Data* buffer) {
  // An upper bound: a line has one point more than its longer side, so (0, 0) to (4, 2) reserves 8
  // and uses at most 5.
  const int64_t capacity = std::abs(int64_t{x1} - x0) + std::abs(int64_t{y1} - y0) + 2;
  TransferPoints(handle, bank, capacity, step, buffer, [&](KdPoint* points) {
    return LinePoints(handle, {x0, y0}, {x1, y1}, points);
  });
}

uint8_t* GetRowAdrUnsupported(DeviceHandle& handle) {
  SetErrorIfNone(handle, ErrorCode::NotImplemented);
  return nullptr;
}

// Row y of bank 0, held for as long as this lives.
class HeldRow {
 public:
  HeldRow(DeviceHandle& handle, int32_t y)
      : handle_(handle), y_(y), address_(CallSlot<Slot::GetRowAdr>(handle, 0, y)) {}
  ~HeldRow() {
    if (address_) CallSlot<Slot::ReleaseRowAdr>(handle_, 0, y_, address_);
  }
  // A second copy would release the same row twice.
  HeldRow(const HeldRow&) = delete;
  HeldRow& operator=(const HeldRow&) = delete;

  uint8_t* Address() const { return address_; }

 private:
  DeviceHandle& handle_;
  int32_t y_;
  uint8_t* address_;
};

// Bank 0 runs downwards, so its last row tells whether a copy stays in the board's memory.
bool HoldsRows(const DeviceHandle& handle, int32_t bytes, int32_t rows) {
  const std::optional<BankEntry> bank = FindBank(handle, 0);
  // Without a definition of bank 0 there is nothing to check against, and the row slot has to
  // judge each row.
  return !bank || BankPixelAdr(*bank, handle.aoiX, handle.aoiY, bytes, rows);
}

void CopyImageTo(DeviceHandle& handle, DeviceHandle* other) {
  if (!other) return SetErrorIfNone(handle, ErrorCode::IllegalArgument);
  const int32_t bytes = std::min<int32_t>(handle.aoiWidth, other->aoiWidth);
  const int32_t rows = std::min<int32_t>(handle.aoiHeight, other->aoiHeight);
  // Checked before the first row moves, so a copy refused here changes nothing.
  if (rows > 0 && (!HoldsRows(handle, bytes, rows) || !HoldsRows(*other, bytes, rows))) {
    return SetErrorFmt(handle, ErrorCode::OutOfRange, "GetRowAdr(..,%d,%d!)", 0, rows - 1);
  }
  // The two areas may overlap in the same memory.
  const bool topFirst = handle.aoiY > other->aoiY;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t y = topFirst ? i : rows - 1 - i;
    const HeldRow source(handle, y);
    const HeldRow destination(*other, y);
    if (source.Address() && destination.Address()) {
      std::memmove(destination.Address(), source.Address(), bytes);
    }
  }
}

}  // namespace

// ReadPixel, WritePixel and ReleaseRowAdr are not set here although the functions above call them.
// InstallDirectAccess fills them and also replaces the row, column, block and GetRowAdr entries,
// so it has to run after this one.
void InstallDefaultAccess(DeviceHandle& handle) {
  Install<Slot::SetAOI, SetAOI>(handle);
  Install<Slot::ReadPixelList, TransferPixelList<void>>(handle);
  Install<Slot::WritePixelList, TransferPixelList<const void>>(handle);
  Install<Slot::ReadRow, TransferRowByPixels<void>>(handle);
  Install<Slot::WriteRow, TransferRowByPixels<const void>>(handle);
  Install<Slot::ReadCol, TransferColByPixels<void>>(handle);
  Install<Slot::WriteCol, TransferColByPixels<const void>>(handle);
  Install<Slot::ReadLine, TransferLine<void>>(handle);
  Install<Slot::WriteLine, TransferLine<const void>>(handle);
  Install<Slot::ReadBlock, TransferBlockByRows<void>>(handle);
  Install<Slot::WriteBlock, TransferBlockByRows<const void>>(handle);
  Install<Slot::GetRowAdr, GetRowAdrUnsupported>(handle);
  Install<Slot::CopyImageTo, CopyImageTo>(handle);
}

}  // namespace kd
