// Bitmap files as a reader that owes nothing to the drivers decodes them.
#pragma once

#include <filesystem>
#include <string>

namespace kdtest::image {

struct Decoded {
  int width = 0;
  int height = 0;
  std::string rgb{};  // rows top first; red, green and blue for each pixel
};

// Windows' own loader under Wine, ImageMagick elsewhere. Empty when the file is no bitmap.
Decoded DecodeBitmap(const std::filesystem::path& file);

}  // namespace kdtest::image
