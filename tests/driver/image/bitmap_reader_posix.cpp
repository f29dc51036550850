/*
 * Runs ImageMagick twice: identify gives the size, and convert writes raw RGB bytes beside the
 * picture, which are read into the result and then removed.
 */
#include <cstdio>
#include <cstdlib>

#include "tests/driver/image/bitmap_reader.h"
#include "tests/support/scratch.h"

namespace kdtest::image {

Decoded DecodeBitmap(const std::filesystem::path& file) {
  const std::string name = std::filesystem::absolute(file).string();
  const std::string pixels = name + ".rgb";
  Decoded decoded;
  std::FILE* identify = popen(("identify -format '%w %h' '" + name + "' 2>/dev/null").c_str(), "r");
  if (!identify) return {};
  const int found = std::fscanf(identify, "%d %d", &decoded.width, &decoded.height);
  // pclose stands first, so that the pipe is closed even when the numbers did not parse.
  if (pclose(identify) != 0 || found != 2) return {};
  if (std::system(("convert '" + name + "' -depth 8 'rgb:" + pixels + "'").c_str()) != 0) return {};
  decoded.rgb = ReadBytes(pixels);
  std::filesystem::remove(pixels);
  return decoded;
}

}  // namespace kdtest::image
