// reformat's parameter blocks, as a host hands them back, with the images of any header. The
// steps are those of the plug-in: the host sets the block, the plug-in makes the output image for
// an input image and adopts it, and then converts it.
//
// The input is the length of the block and the block, the input image's width, height, pitch,
// bits and bytes per pixel, and a byte that says whether the host sets the block once more after
// the output image is made, as its dialog does.
#include <array>
#include <optional>
#include <vector>

#include "plugins/parameter_block.h"
#include "plugins/reformat/convert.h"
#include "plugins/reformat/params.h"
#include "tests/fuzz/bytes.h"

namespace kdfuzz {
namespace {

// Larger images take longer, and show nothing new.
constexpr uint64_t kLargestImage = 1 << 20;

kd::TIMAGE Header(uint8_t* data, uint32_t pitch, uint32_t width, uint32_t height, uint16_t bits,
                  uint16_t bytes) {
  kd::TIMAGE header{};
  header.data = data;
  header.pitch = pitch;
  header.width = width;
  header.height = height;
  header.bytesPerPixel = bytes;
  header.bitsPerPixel = bits;
  return header;
}

struct Image {
  kd::TIMAGE header{};
  std::vector<uint8_t> bytes{};
};

// As the host's image library makes one: unpadded lines.
std::optional<Image> MakeImage(uint32_t width, uint32_t height, uint16_t bits, uint16_t bytes) {
  const uint64_t pitch = uint64_t{width} * bytes;
  if (pitch > kLargestImage || pitch * height > kLargestImage) return std::nullopt;
  Image image{.header = Header(nullptr, static_cast<uint32_t>(pitch), width, height, bits, bytes),
              .bytes = std::vector<uint8_t>(pitch * height)};
  image.header.data = image.bytes.data();
  return image;
}

}  // namespace

void Run(Bytes& input) {
  using kd::TImgConvParams;
  const int32_t length = input.Byte() % (sizeof(TImgConvParams) + 8);
  const auto stored = input.Take<std::array<uint8_t, sizeof(TImgConvParams)>>();
  const uint16_t width = input.Word();
  const uint16_t height = input.Word();
  const uint32_t pitch = input.Long();
  const uint16_t bits = input.Byte();
  const uint16_t bytes = input.Byte() % 8;
  const bool setAgain = input.Byte() % 2;
  if (uint64_t{pitch} * height > kLargestImage) return;

  std::vector<uint8_t> pixels(size_t{pitch} * height, 0x5A);
  const kd::TIMAGE source = Header(pixels.data(), pitch, width, height, bits, bytes);
  TImgConvParams block = kd::ReadParameterBlock<TImgConvParams>(stored.data(), length);

  std::optional<Image> output = width && height
                                    ? MakeImage(kd::WidthToHold(source), height, bits, bytes)
                                    : MakeImage(width, height, bits, bytes);
  if (!output) return;
  const uint32_t capacity = kd::ImageBytes(output->header);
  kd::AdoptInput(block, source);
  kd::DescribeOutput(block, capacity, output->header);
  if (setAgain) {
    block = kd::ReadParameterBlock<TImgConvParams>(stored.data(), length);
    kd::DescribeOutput(block, capacity, output->header);
  }
  kd::OutputFits(block, capacity);
  kd::ConvertImage(block, {source.data, kd::ImageBytes(source)}, output->bytes,
                   output->header.pitch);

  // The dialog's buttons, on every word that it shows.
  for (const int word : {kd::kPitchWord, kd::kWidthWord, kd::kHeightWord, kd::kBitsWord}) {
    TImgConvParams edited = block;
    for (int step = 1; step <= 6; ++step) {
      kd::SetWord(edited, word, kd::Stepped(kd::GetWord(edited, word), kd::Step(step)));
    }
  }
  std::array<uint8_t, sizeof(TImgConvParams)> written{};
  kd::WriteParameterBlock(block, written.data(), length);
}

}  // namespace kdfuzz
