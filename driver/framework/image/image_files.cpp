/*
 * Saves a rectangle of a bank to a raw, KDIFF or BMP file and loads one back from a raw or KDIFF
 * file. Pixels pass one row at a time through a buffer, between the file and the ReadRow or
 * WriteRow slot, so a host's own handlers serve files too. Saving picks a header and a row layout
 * for the format and leaves the loop to Save; loading settles the file's width and pixel size and
 * leaves the loop to LoadRows.
 */
#include "driver/framework/image/image_files.h"

#include <algorithm>
#include <cstring>

#include "driver/framework/base/file.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/image/banks.h"
#include "driver/framework/image/direct_access.h"
#include "driver/framework/image/file_formats.h"

namespace kd {
namespace {

constexpr int32_t kPacked = 1;

struct ImageArea {
  int16_t bank;
  int32_t x;
  int32_t y;
  uint16_t width;
  uint16_t height;
};

// How the rows of an area stand in a file.
struct RowLayout {
  // What one row takes in the file, padding included.
  uint32_t bytes;
  int32_t step;
  bool bottomUp;
};

// An undefined bank counts as one of bytes; the row slot reports it.
uint16_t PixelSizeOf(const DeviceHandle& handle, int bank) {
  const std::optional<BankEntry> entry = FindBank(handle, bank);
  return entry && entry->access.pixelSize > 0 ? entry->access.pixelSize : 1;
}

template <typename WriteHeader>
void Save(DeviceHandle& handle, const ImageArea& area, const char* name, const RowLayout& layout,
          WriteHeader writeHeader) {
  constexpr size_t kFileBufferSize = 64 * 1024;
  const Buffer<uint8_t> row = MakeBuffer<uint8_t>(layout.bytes);
  const Buffer<char> fileBuffer = MakeBuffer<char>(kFileBufferSize);
  if (!row || !fileBuffer) return SetErrorIfNone(handle, ErrorCode::OutOfMemory);
  // Rows beyond the area of interest repeat the one before them, but a save that cannot even
  // begin keeps whatever file has the name. The row slot says why. Rows that a host's own pixel
  // handlers give are theirs to judge.
  const bool refused =
      ReadsRowsDirectly(handle) && (!FindBank(handle, area.bank) || !InAoi(handle, area.x, area.y));
  // Opening with "wb" would empty an existing file, so this comes first. The call copies nothing
  // and only sets the error.
  if (refused) {
    return CallSlot<Slot::ReadRow>(handle, area.bank, area.x, area.y, area.width, layout.step,
                                   row.get());
  }
  File file = OpenFile(name, "wb");
  if (!file) return SetErrorIfNone(handle, ErrorCode::FileCreate, name);
  // The stream needs this buffer until it is closed; it is declared before the file and so
  // outlives it.
  std::setvbuf(file.get(), fileBuffer.get(), _IOFBF, kFileBufferSize);

  bool written = writeHeader(file);
  for (int32_t i = 0; written && i < area.height; ++i) {
    const int32_t y = area.y + (layout.bottomUp ? area.height - 1 - i : i);
    CallSlot<Slot::ReadRow>(handle, area.bank, area.x, y, area.width, layout.step, row.get());
    written = WriteExactly(file, row.get(), layout.bytes);
  }
  // Closing stands first in the test so that it happens after a failed write too; bytes still in
  // the buffer may fail to reach the file only then.
  if (!CloseFile(std::move(file)) || !written) SetErrorIfNone(handle, ErrorCode::FileWrite, name);
}

void SaveRows(DeviceHandle& handle, const ImageArea& area, const char* name, bool withHeader) {
  // Rows of 24-bit pixels are packed, but padded as if each had four bytes.
  const uint16_t bytesPerPixel = area.bank == kBank24Bit   ? 4
                                 : area.bank == kBank16Bit ? 2
                                                           : PixelSizeOf(handle, area.bank);
  const KdiffHeader header{.colourMode = CallSlot<Slot::SelColorMode>(handle, KD_QUERY),
                           .width = area.width,
                           .height = area.height,
                           .bytesPerPixel = bytesPerPixel};
  // With 100 pixels of the 24-bit bank a row has 400 bytes, of which the packed pixels fill 300.
  Save(handle, area, name, {uint32_t{area.width} * bytesPerPixel, kPacked, false},
       [&](const File& file) { return !withHeader || WriteExactly(file, &header, sizeof header); });
}

void SaveBmp(DeviceHandle& handle, const ImageArea& area, const char* name) {
  const bool colour = area.bank == kBank24Bit;
  const uint16_t bytesPerPixel = colour ? 3 : 1;
  // The row slot transfers whole bank pixels, and larger ones could run past a row buffer measured
  // for the file's.
  if (PixelSizeOf(handle, area.bank) > bytesPerPixel) {
    return SetErrorFmt(handle, ErrorCode::IllegalArgument,
                       "SaveImage(,%d!,..), pixels too large for a BMP file", area.bank);
  }
  uint32_t palette[256];
  // Grey 0x80 becomes 0x808080: equal blue, green and red, with a fourth byte of 0.
  for (uint32_t grey = 0; grey < std::size(palette); ++grey) palette[grey] = grey * 0x010101;
  const uint32_t paletteBytes = colour ? 0 : sizeof palette;

  // BMP rows end on a multiple of four bytes: 5 grey pixels take 8 bytes, 5 colour pixels 16.
  const uint32_t rowBytes = (uint32_t{area.width} * bytesPerPixel + 3) / 4 * 4;
  const uint32_t pixelOffset = sizeof(BmpHeader) + paletteBytes;
  // For 100 x 50 grey pixels the offset is 54 + 1024 = 1078 and the file size 1078 + 5000 = 6078.
  const BmpHeader header{.fileSize = pixelOffset + rowBytes * area.height,
                         .pixelOffset = pixelOffset,
                         .width = area.width,
                         .height = area.height,
                         .bitsPerPixel = static_cast<uint16_t>(bytesPerPixel * 8),
                         .imageSize = rowBytes * area.height};
  Save(handle, area, name, {rowBytes, bytesPerPixel, true}, [&](const File& file) {
    return WriteExactly(file, &header, sizeof header) && WriteExactly(file, palette, paletteBytes);
  });
}

void SaveImage(DeviceHandle& handle, int16_t bank, int16_t x, int16_t y, uint16_t width,
               uint16_t height, const char* name, uint16_t format) {
  const ImageArea area{bank, x, y, width, height};
  if (format == KD_FILE_RAW || format == KD_FILE_KDIFF) {
    SaveRows(handle, area, name, format == KD_FILE_KDIFF);
  } else if (format == KD_FILE_BMP) {
    SaveBmp(handle, area, name);
  }
}

// Reads rather than seeks, to notice the end of the file.
bool Skip(const File& file, uint32_t bytes) {
  while (bytes > 0) {
    uint8_t dropped[512];
    const uint32_t piece = std::min<uint32_t>(bytes, sizeof dropped);
    if (!ReadExactly(file, dropped, piece)) return false;
    bytes -= piece;
  }
  return true;
}

// The row slot takes pixels of the bank's size, whatever the file's are.
ErrorCode LoadRows(DeviceHandle& handle, const File& file, const ImageArea& area,
                   uint16_t fileWidth, uint16_t bytesPerPixel) {
  const uint32_t bankBytes = uint32_t{area.width} * PixelSizeOf(handle, area.bank);
  const uint32_t fileBytes = uint32_t{area.width} * bytesPerPixel;
  // The file must be at least as wide as the area, or this difference would wrap to a huge number;
  // LoadKdiff cuts the area to fit and LoadRaw passes equal widths.
  const uint32_t tailBytes = static_cast<uint32_t>(fileWidth - area.width) * bytesPerPixel;
  // Bytes go over unconverted. With 100 pixels of 3 bytes in the file and 1 in the bank, each row
  // uses 100 bytes and skips 200.
  const uint32_t usedBytes = std::min(bankBytes, fileBytes);
  const Buffer<uint8_t> row = MakeBuffer<uint8_t>(bankBytes);
  if (!row) return ErrorCode::OutOfMemory;

  for (int32_t y = area.y; y < area.y + area.height; ++y) {
    if (!ReadExactly(file, row.get(), usedBytes) || !Skip(file, fileBytes - usedBytes)) {
      return ErrorCode::FileShort;
    }
    // Written as soon as it is read, so rows before a premature end stay in the image although
    // FileShort is returned.
    CallSlot<Slot::WriteRow>(handle, area.bank, area.x, y, area.width, kPacked, row.get());
    if (!Skip(file, tailBytes)) return ErrorCode::FileShort;
  }
  return ErrorCode::None;
}

// The area is a copy because the file's size may cut it; a smaller file fills only the part next
// to the origin.
ErrorCode LoadKdiff(DeviceHandle& handle, const File& file, ImageArea area) {
  KdiffHeader header;
  if (!ReadExactly(file, &header, sizeof header)) return ErrorCode::FileShort;
  // Six bytes are compared, the closing zero of the magic included.
  const bool isKdiff = std::memcmp(header.magic, KdiffHeader().magic, sizeof header.magic) == 0;
  if (!isKdiff || header.bytesPerPixel == 0) return ErrorCode::BadImageFile;
  if (area.width > header.width) area.width = header.width;
  if (area.height > header.height) area.height = header.height;
  return LoadRows(handle, file, area, header.width, header.bytesPerPixel);
}

ErrorCode LoadRaw(DeviceHandle& handle, const File& file, const ImageArea& area, uint16_t format) {
  // Format numbers beyond this are the size of a foreign header.
  constexpr uint16_t kLastFormat = 4;
  // A file that ends within the header is noticed when LoadRows reads its first row.
  if (format > kLastFormat) Skip(file, format);
  // Nothing in a raw file gives its size: each row is taken to be as wide as the area, at one byte
  // per pixel.
  return LoadRows(handle, file, area, area.width, 1);
}

void LoadImage(DeviceHandle& handle, int16_t bank, int16_t x, int16_t y, uint16_t width,
               uint16_t height, const char* name, uint16_t format) {
  const File file = OpenFile(name, "rb");
  if (!file) return SetErrorIfNone(handle, ErrorCode::FileOpen, name);
  const ImageArea area{bank, x, y, width, height};
  const ErrorCode error =
      format == KD_FILE_KDIFF ? LoadKdiff(handle, file, area) : LoadRaw(handle, file, area, format);
  if (error == ErrorCode::None) return;
  SetErrorIfNone(handle, error, error == ErrorCode::OutOfMemory ? nullptr : name);
}

}  // namespace

void InstallImageFiles(DeviceHandle& handle) {
  Install<Slot::LoadImage, LoadImage>(handle);
  Install<Slot::SaveImage, SaveImage>(handle);
}

}  // namespace kd
