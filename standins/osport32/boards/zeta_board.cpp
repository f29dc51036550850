// The RGB board, with or without its video processor.
#include "standins/osport32/boards/digitizer_board.h"
#include "standins/osport32/chips/colour_lca.h"
#include "standins/osport32/chips/video_processor.h"

namespace kdsim {
namespace {

constexpr uint8_t kColourLca = 0x00;
constexpr int kColourLcaRegisters = 4;

constexpr uint16_t kMultiplexer = 0x07;  // port 0x30
constexpr int kFirstProcessorCode = 4;

constexpr uint16_t kSelectPin = 0x04;  // port 0x50
constexpr uint16_t kTablePath = 0x18;
constexpr uint16_t kTablePathOn = 0x08;
constexpr uint16_t kDacStrobe = 0x40;

constexpr uint8_t kDonePin = 0x10;  // port 0x51
constexpr uint8_t kReadyPin = 0x20;

// A channel feeds the byte of a 32-bit pixel that has its number.
enum : int { kBlue, kGreen, kRed };

class ZetaBoard : public DigitizerBoard {
 public:
  ZetaBoard(Surroundings& around, const BoardSetup& setup, int index)
      : DigitizerBoard(around, setup, index, {Lca::Design::Zeta1, 8, kDacStrobe}),
        colour_(around, state),
        processor_(state.videoProcessor),
        hasProcessor_(setup.type == BoardType::Zeta) {
    Decode(kColourLca, kColourLcaRegisters);
    Decode(kColourLca | I2cBus::kRead, kColourLcaRegisters);
    if (!hasProcessor_) return;
    bridge.Bus().Attach(VideoProcessor::kAddress, processor_);
    bridge.Bus().Attach(VideoProcessor::kAddress | I2cBus::kRead, processor_);
  }

 private:
  void WriteOwn(uint8_t address, uint16_t word) override { colour_.Write(address / 2, word); }
  uint16_t ReadOwn(uint8_t address) override { return colour_.Read(address / 2); }
  void PortsChanged() override {
    colour_.SetPins(state.port50 & kSelectPin, state.port50 & kProgramPin);
  }
  uint8_t OwnStatus() const override {
    return (colour_.Done() ? kDonePin : 0) | (colour_.Ready() ? kReadyPin : 0);
  }
  std::span<const uint8_t> Table(int channel) const override { return colour_.Table(channel); }

  // The upper four multiplexer codes each lead a pair of connectors to the video processor.
  int Input() const override {
    const int code = state.port30 & kMultiplexer;
    if (code < kFirstProcessorCode) return code + 1;
    const int pair = code - kFirstProcessorCode;
    if (processor_.LumaChroma()) return pair + 1;
    return 2 * pair + (!hasProcessor_ || processor_.FirstOfPair() ? 1 : 2);
  }

  // Only the colour-space conversion makes 16-bit pixels; without it each channel gives a byte.
  std::optional<Layout> Deliver(Layout layout) const override {
    return layout == Layout::Word && !colour_.ColourSpaceOn() ? Layout::Grey : layout;
  }

  uint32_t Encode(Rgb c, Layout layout, int /*column*/) const override {
    if ((state.port50 & kTablePath) != kTablePathOn) return Pack(c, layout);
    const auto red = colour_.Table(kRed);
    const auto green = colour_.Table(kGreen);
    const auto blue = colour_.Table(kBlue);
    if (layout != Layout::Word && layout != Layout::Rgb32) {
      return colour_.ColourSpaceOn() ? Grey(c) : red[Grey(c)];
    }
    if (!colour_.ColourSpaceOn()) return Pack({red[c.red], green[c.green], blue[c.blue]}, layout);
    const uint16_t i = Rgb555(c);
    return layout == Layout::Word ? red[i] << 8 | blue[i] : Rgb32({red[i], green[i], blue[i]});
  }

  ColourLca colour_;
  VideoProcessor processor_;
  bool hasProcessor_;
};

}  // namespace

std::unique_ptr<Board> MakeZetaBoard(Surroundings& around, const BoardSetup& setup, int index) {
  return std::make_unique<ZetaBoard>(around, setup, index);
}

}  // namespace kdsim
