// Stands in for the image library. Lines are not padded, and the pixels end at a page that cannot
// be touched, so an overrun of a single byte is a crash.
#include "plugins/host/kdimage.h"

#include <new>

#include "standins/kdimage/pages.h"

namespace kd {
namespace {

constexpr uint32_t kLargestImage = 1 << 30;

struct Image {
  TIMAGE header;
  int32_t updates;
  uint32_t size;    // of the pixels
  uint32_t usable;  // bytes ahead of the guard page
};

}  // namespace

TIMAGE* __stdcall ImgCreate(uint32_t width, uint32_t height, uint16_t bitsPerPixel,
                            uint16_t bytesPerPixel, uint32_t /*zero*/) {
  const uint64_t pitch = uint64_t{width} * bytesPerPixel;
  if (pitch > kLargestImage || pitch * height > kLargestImage) return nullptr;
  const uint32_t size = pitch * height;
  const uint32_t usable = (sizeof(Image) + size + kPageSize - 1) / kPageSize * kPageSize;

  void* const pages = AllocateGuardedPages(usable);
  if (!pages) return nullptr;
  TIMAGE& header =
      (new (pages) Image{.header = {}, .updates = 0, .size = size, .usable = usable})->header;
  header.data = static_cast<uint8_t*>(pages) + usable - size;
  header.pitch = pitch;
  header.width = width;
  header.height = height;
  header.bytesPerPixel = bytesPerPixel;
  header.bitsPerPixel = bitsPerPixel;
  return &header;
}

TIMAGE* __stdcall ImgCreateFrom(const TIMAGE* image) {
  return ImgCreate(image->width, image->height, image->bitsPerPixel, image->bytesPerPixel, 0);
}

int32_t __stdcall ImgUpdate(TIMAGE* image) { return ++reinterpret_cast<Image*>(image)->updates; }

// For the tests, which play the host.
extern "C" {
void __stdcall StandInFreeImage(TIMAGE* image) {
  FreeGuardedPages(image, reinterpret_cast<Image*>(image)->usable);
}
int32_t __stdcall StandInImageUpdates(TIMAGE* image) {
  return reinterpret_cast<Image*>(image)->updates;
}
// Whatever its header says by now.
uint32_t __stdcall StandInImageBytes(TIMAGE* image) {
  return reinterpret_cast<Image*>(image)->size;
}
}

}  // namespace kd
