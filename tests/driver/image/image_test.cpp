/*
 * Fills the capture buffer with a known pattern, and copies rectangles out of it or into a string
 * that stands for it. Tests capture first, then compare files or memory with what Pixels, Place
 * and Memory give. Pixels and Place share one address formula, start + line * pitch + column *
 * stride.
 */
#include "tests/driver/image/image_test.h"

namespace kdtest::image {

// Gives 1 to 255 and never 0, so pixels can be told from padding.
uint8_t Pattern(size_t offset) {
  return static_cast<uint8_t>(1 + (offset % 251 + offset / 4093) % 255);
}

void Capture(const Device& device, int colourMode) {
  EXPECT_EQ(device.Run("SELCOLORMODE " + std::to_string(colourMode)), kOk);
  EXPECT_EQ(device.Run("SINGLESNAP 1"), kOk);
  FillPattern(device);
}

void FillPattern(const Device& device) {
  uint8_t* buffer = device.CaptureBuffer();
  for (size_t offset = 0; offset < kCaptureBytes; ++offset) buffer[offset] = Pattern(offset);
}

Device ImageTest::OpenCaptured(int colourMode) {
  Device device = Open(BoardType::Zeta);
  EXPECT_EQ(device.HandBack(), kOk);
  Capture(device, colourMode);
  return device;
}

std::string Pixels(const uint8_t* memory, const View& view, int x, int y, int w, int h) {
  std::string bytes;
  for (int row = y; row < y + h; ++row) {
    for (int column = x; column < x + w; ++column) {
      const int64_t at = int64_t(view.start) + int64_t{row} * view.pitch + column * view.stride;
      const uint8_t* pixel = memory + at;
      bytes.append(reinterpret_cast<const char*>(pixel), view.size);
    }
  }
  return bytes;
}

void Place(std::string& memory, const View& view, int x, int y, int w, const std::string& bytes) {
  // The packed pixels wrap after w: with w = 20, pixel 25 goes to column x + 5 of line y + 1.
  for (size_t pixel = 0; pixel < bytes.size() / view.size; ++pixel) {
    const int64_t at = int64_t(view.start) + (y + int64_t(pixel / w)) * view.pitch +
                       (x + int64_t(pixel % w)) * view.stride;
    memory.replace(at, view.size, bytes, pixel * view.size, view.size);
  }
}

std::string Memory(const Device& device) {
  return {reinterpret_cast<const char*>(device.CaptureBuffer()), kCaptureBytes};
}

}  // namespace kdtest::image
