/*
 * Lets Windows load the file as a bitmap and GetDIBits turn its pixels into 32-bit rows, from
 * which the RGB bytes are picked.
 */
#include <windows.h>

#include "tests/driver/image/bitmap_reader.h"

namespace kdtest::image {

Decoded DecodeBitmap(const std::filesystem::path& file) {
  auto* bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, file.string().c_str(), IMAGE_BITMAP, 0, 0,
                                                 LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (!bitmap) return {};
  BITMAP found{};
  GetObjectA(bitmap, sizeof found, &found);
  Decoded decoded{found.bmWidth, found.bmHeight};

  // Asked for as 32-bit rows from the top, which need no padding.
  BITMAPINFO request{};
  request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  request.bmiHeader.biWidth = decoded.width;
  // The minus sign is what asks for the top row first; a positive height means bottom up.
  request.bmiHeader.biHeight = -decoded.height;
  request.bmiHeader.biPlanes = 1;
  request.bmiHeader.biBitCount = 32;
  request.bmiHeader.biCompression = BI_RGB;
  std::string bgra(size_t{4} * decoded.width * decoded.height, '\0');
  HDC screen = GetDC(nullptr);
  const int lines =
      GetDIBits(screen, bitmap, 0, decoded.height, bgra.data(), &request, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  if (lines != decoded.height) return {};
  // Each pixel arrives as blue, green, red and an unused byte, so offsets 2, 1 and 0 give red,
  // green and blue.
  for (size_t pixel = 0; pixel < bgra.size(); pixel += 4) {
    decoded.rgb += {bgra[pixel + 2], bgra[pixel + 1], bgra[pixel]};
  }
  return decoded;
}

}  // namespace kdtest::image
