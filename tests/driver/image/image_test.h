// What the image-memory tests share: a ZETA that has laid out one frame, and memory of known bytes.
#pragma once

#include <string>
#include <vector>

#include "tests/support/driver_test.h"

namespace kdtest::image {

constexpr int kWidth = 768;
constexpr int kHeight = 576;
constexpr uint32_t kCaptureBytes = 0x200000;

// Colour modes of the ZETA, and the bytes of their pixels in bank 0.
constexpr int kGrey = 0;
constexpr int kRgb32 = 17;
constexpr int kRgb555 = 7;  // the ZETA makes 16-bit pixels through its colour-space conversion

inline Error Illegal(const std::string& text) { return {20, text}; }
inline Error OutOfRange(const std::string& text) { return {23, text}; }

// What every byte of the capture buffer holds after OpenCaptured: no two neighbours alike, and no
// byte that a fresh buffer or a zero pixel would have.
uint8_t Pattern(size_t offset);
void FillPattern(const Device& device);

// Captures a frame in this mode and fills the capture buffer with Pattern.
void Capture(const Device& device, int colourMode);

class ImageTest : public DriverTest {
 protected:
  // The banks then view a 768 x 576 frame of this mode, and the capture buffer holds Pattern.
  Device OpenCaptured(int colourMode);
};

// The bytes of a bank's view: `size` of them for each pixel, from `start` on.
struct View {
  size_t start;
  int pitch;
  int stride;
  int size;
};
// A w x h rectangle of the view at (x, y), packed.
std::string Pixels(const uint8_t* memory, const View& view, int x, int y, int w, int h);

// Puts the bytes of a packed rectangle, w pixels wide, where its pixels lie in the view.
void Place(std::string& memory, const View& view, int x, int y, int w, const std::string& bytes);

// The whole capture buffer.
std::string Memory(const Device& device);

}  // namespace kdtest::image
