// reformat as a host drives it: through its exports and its function's table, with parameter blocks
// of any length and content, and images of any header from the image library, in any order.
//
// The input is a series of steps, each a byte that chooses it and what the step reads. The host
// expects of the function what its manual says: the block that it hands out is the last one set,
// brought in line with each new input image; an output image has the block's header; a conversion
// logs what it did, touches nothing but its output, and gives what the manual's own algorithm
// gives wherever the images hold what that algorithm reads and writes.
//
// Left out, as a host's own responsibility: an image that has fewer bytes than its pitch times its
// height, and an image that the host has freed. The tool window has no desktop here; the tests
// under Wine drive it.
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "tests/fuzz/plugin_host.h"

namespace kdfuzz {
namespace {

// A host's image has at least pitch x height bytes, whatever else its header says. Larger ones take
// longer and show nothing new.
constexpr uint64_t kLargestImage = 1 << 16;
// Images whose pixels are compared with the manual's algorithm.
constexpr uint64_t kLargestCompared = 1 << 18;
constexpr size_t kMostImages = 8;

struct Block {
  Image output;
  Image input;
  uint32_t tapsOn;
  uint16_t word76;
  uint8_t mode;
  uint8_t taps;
};
static_assert(sizeof(Block) == 80);

uint64_t HeaderBytes(const Image& image) { return uint64_t{image.pitch} * image.height; }

// The image library's images, which the host owns.
class Images {
 public:
  Images() = default;
  Images(const Images&) = delete;
  Images& operator=(const Images&) = delete;
  ~Images() {
    for (Image* image : images_) FreeImage(image);
  }

  bool Full() const { return images_.size() >= kMostImages; }
  void Add(Image* image) {
    if (image) images_.push_back(image);
  }
  // Null or one of them, as the input says.
  Image* Choose(uint8_t choice) const {
    const size_t index = choice % (images_.size() + 1);
    return index < images_.size() ? images_[index] : nullptr;
  }
  void Free(uint8_t choice) {
    if (images_.empty()) return;
    const auto image = images_.begin() + choice % images_.size();
    FreeImage(*image);
    images_.erase(image);
  }

 private:
  std::vector<Image*> images_;
};

std::vector<uint8_t> PixelsOf(Image* image) { return {image->data, image->data + BytesOf(image)}; }

// The manual's algorithm, cursor by cursor, on the output's bytes as they were before.
std::vector<uint8_t> SplitTaps(const Block& block, const std::vector<uint8_t>& input,
                               std::vector<uint8_t> output) {
  const uint32_t taps = block.taps;
  const uint32_t pitch = block.output.pitch;
  const uint32_t groups = block.output.height / taps;
  const bool lineWise = block.mode == 0;
  const uint32_t length = lineWise ? pitch : pitch / taps;
  const uint32_t rows = lineWise ? groups : groups * taps;
  if (length == 0) return output;
  std::vector<size_t> cursors(taps);
  for (uint32_t i = 0; i < taps; ++i) cursors[i] = size_t{i} * length;
  size_t source = 0;
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t byte = 0; byte < length; ++byte) {
      for (size_t& cursor : cursors) output[cursor++] = input[source++];
    }
    for (size_t& cursor : cursors) cursor += size_t{taps - 1} * length;
  }
  return output;
}

// Bytes that the manual's algorithm reads, and also writes, when it can run at all.
std::optional<uint64_t> TapReach(const Block& block) {
  if (block.taps < 2 || block.taps > 4 || block.mode > 1) return std::nullopt;
  const uint64_t groups = block.output.height / block.taps;
  const uint64_t line =
      block.mode == 0 ? block.output.pitch : uint64_t{block.output.pitch} / block.taps * block.taps;
  return groups * block.taps * line;
}

class Host : public Session {
 public:
  enum class Step : uint8_t { NewImage, FreeImage, CreateOutput, Calculate, Event, Offer, kCount };

  explicit Host(const Plugin& library)
      : Session(library, "Image Convert", std::vector<uint8_t>(sizeof(Block))) {}

  void Take(Step step, Bytes& input) {
    switch (step) {
      case Step::NewImage:
        return NewImage(input);
      case Step::FreeImage:
        return images_.Free(input.Byte());
      case Step::CreateOutput:
        return CreateOutput(images_.Choose(input.Byte()));
      case Step::Calculate: {
        Image* const source = images_.Choose(input.Byte());
        return Calculate(source, images_.Choose(input.Byte()));
      }
      case Step::Event:
        Expect(Call<int32_t>(function(), kHandleEvent, input.Long()) == 0,
               "HandleEvent did not answer 0");
        return;
      case Step::Offer:
        return Offer(input);
      case Step::kCount:
        return;
    }
  }

 private:
  // The block that the host expects the function to have.
  Block Settings() const { return As<Block>(block); }

  // Pitch and height say how many bytes it has; width, bits, bytes and flags may say anything.
  void NewImage(Bytes& input) {
    const uint32_t pitch = input.Word();
    const uint32_t height = input.Word();
    const uint32_t width = input.Long();
    const uint16_t bits = input.Word();
    const uint16_t bytes = input.Word();
    const uint16_t flags = input.Word();
    const uint8_t seed = input.Byte();
    if (images_.Full() || uint64_t{pitch} * height > kLargestImage) return;
    Image* const image = CreateImage(pitch, height, 8, 1);
    if (!image) Fail("The image library has no room for a small image");
    image->width = width;
    image->bits = bits;
    image->bytes = bytes;
    image->flags = flags;
    for (uint32_t i = 0; i < pitch * height; ++i)
      image->data[i] = static_cast<uint8_t>(i * 7 + seed);
    images_.Add(image);
  }

  void CreateOutput(Image* input) {
    const Block before = Settings();
    Image* const output = Call<Image*>(function(), kCreateOutputImage, input);
    images_.Add(output);
    if (!input) return Expect(!output, "An output image was made for no input");
    if (!input->width || !input->height) {
      Expect(block == BytesOf(before), "An empty input image changed the block");
      if (output) ExpectShape(*output, *input);
      return;
    }

    Block expected = before;
    AdoptInput(expected, *input);
    block = BytesOf(expected);
    if (!output) return;
    Expect(BytesOf(output) >= uint64_t{input->width} * input->bytes * input->height,
           "The output image cannot hold the input's pixels");
    Expect(UpdatesOf(output) == 1, "The image library was not told of the new header");
    ExpectOutputHeader(*output, expected.output, BytesOf(output));
  }

  // What the image library makes of an image's header.
  static void ExpectShape(const Image& made, const Image& from) {
    Expect(made.width == from.width && made.height == from.height && made.bits == from.bits &&
               made.bytes == from.bytes,
           "The output image of an empty input is not made from it");
  }

  // The new input's size, pitch and tap count as the manual says.
  static void AdoptInput(Block& block, const Image& input) {
    const bool sameSize = block.input.width == input.width && block.input.height == input.height;
    const bool pitchChanged = input.pitch != block.input.pitch;
    const bool countCorrected = block.taps < 2 || block.taps > 4;
    if (countCorrected) block.taps = 2;
    if (!sameSize) {
      block.output = input;
    } else if (pitchChanged) {
      block.output.pitch = input.bytes * block.output.width;
      block.output.bytes = input.bytes;
      block.output.bits = input.bits;
    }
    if (!sameSize || pitchChanged || countCorrected) block.input = input;
  }

  // The block's header, but for the lines that do not fit into the image.
  static void ExpectOutputHeader(const Image& image, const Image& wanted, uint64_t capacity) {
    const uint16_t bytes = (wanted.bits + 7) / 8;
    Expect(image.pitch == wanted.pitch && image.width == wanted.width && image.bytes == bytes &&
               image.bits == wanted.bits &&
               (image.flags & kGreyscale) == (wanted.flags & kGreyscale),
           "The output image does not have the block's header");
    const uint64_t line = std::max<uint64_t>(wanted.pitch, uint64_t{wanted.width} * bytes);
    const bool fits = line * wanted.height <= capacity;
    Expect(fits ? image.height == wanted.height : image.height < wanted.height,
           "The output image has another height than the block, or more lines than fit");
    Expect(HeaderBytes(image) <= capacity,
           "The output image's header claims more bytes than it has");
  }

  void Calculate(Image* input, Image* output) {
    const bool compared = input && output && input != output &&
                          BytesOf(input) <= kLargestCompared && BytesOf(output) <= kLargestCompared;
    const std::vector<uint8_t> source = compared ? PixelsOf(input) : std::vector<uint8_t>{};
    const std::vector<uint8_t> before = compared ? PixelsOf(output) : std::vector<uint8_t>{};
    Expect(Call<int32_t>(function(), kCalculateImage, input, output) == 1,
           "CalculateImage did not answer 1");
    // Without both images there is nothing to convert, and nothing to log.
    ExpectCalls(input && output ? Logged() : std::vector<std::string>{});
    if (!compared) return;

    Expect(PixelsOf(input) == source, "The conversion wrote into its input");
    const std::vector<uint8_t> after = PixelsOf(output);
    const Block settings = Settings();
    if (!settings.tapsOn) {
      const uint64_t copied = std::min(HeaderBytes(*input), HeaderBytes(*output));
      Expect(std::equal(after.begin(), after.begin() + copied, source.begin()),
             "The copy does not hold the input's bytes");
      const uint64_t read = std::min<uint64_t>(HeaderBytes(*input), after.size());
      Expect(std::equal(after.begin() + read, after.end(), before.begin() + read),
             "The copy wrote beyond the input's bytes");
      return;
    }
    if (settings.mode > 1) return Expect(after == before, "An invalid tap mode wrote the output");

    const std::optional<uint64_t> reach = TapReach(settings);
    if (reach && output->pitch == settings.output.pitch && *reach <= HeaderBytes(*input) &&
        *reach <= HeaderBytes(*output)) {
      Expect(after == SplitTaps(settings, source, before),
             "The taps are not where the manual's algorithm puts them");
    }
  }

  // What a conversion logs with the block that it has now.
  std::vector<std::string> Logged() const {
    if (!held) return {};
    const Block settings = Settings();
    if (!settings.tapsOn) return {"4 TImgConv::CalculateImage: Just copied image data.\n"};
    switch (settings.mode) {
      case 0:
        return {"4 TImgConv::CalculateImage: Calculated in LINE_WISE mode.\n"};
      case 1:
        return {"4 TImgConv::CalculateImage: Calculated in SINGLE_LINE mode.\n"};
      default:
        return {"1 TImgConv::CalculateImage: ERROR! Invalid transformation mode!\n"};
    }
  }

  // reformat takes every grabber, also none, and a host may offer one without a function.
  void Offer(Bytes& input) {
    Grabber* const grabber = ChooseGrabber(input.Byte());
    const bool withFunction = input.Byte() % 4 != 0;
    Expect(plugin.CheckGrabberType(withFunction ? function() : nullptr, grabber) == 1,
           "reformat refused a grabber");
    if (withFunction) held = grabber;
  }

  Images images_;
};

}  // namespace

void Run(Bytes& input) {
  static const Plugin plugin("reformat_headless");
  Host host(plugin);
  TakeSteps(host, input);
}

}  // namespace kdfuzz
