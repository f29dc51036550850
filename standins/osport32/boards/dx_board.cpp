// The board without FPGAs: a video decoder with a scaler, and an octal DAC.
#include "standins/osport32/boards/board.h"
#include "standins/osport32/chips/register_chip.h"

namespace kdsim {
namespace {

constexpr uint8_t kDecoderAddress = 0x40;
constexpr uint8_t kOctalDacAddress = 0x48;

// The decoder's registers.
constexpr int kStatusControl = 13;
constexpr uint8_t kSecondStatus = 0x02;
constexpr int kInputSelect = 14;
constexpr int kFieldRate = 15;
constexpr uint8_t kRate60Hz = 0x40;
constexpr int kOutputFormat = 32;
constexpr int kHorizontalScaler = 33;
constexpr int kVerticalScaler = 37;

enum class Format { Rgb555, Yuv, Rgb888, GreyPairs };

constexpr uint8_t kOddField = 0x02;  // first status byte
constexpr uint8_t kNoLock = 0x40;    // second status byte
constexpr uint8_t kFound60Hz = 0x20;

// The crop start of the picture's first pixel.
constexpr int kFirstPixel = 3;
constexpr int kFirstLine50Hz = 21;
constexpr int kFirstLine60Hz = 15;

// One direction of the scaler: three low bytes, and a fourth register with their upper bits.
struct Scaler {
  // Where the fourth register keeps the bits from bit 8 up.
  struct UpperBits {
    int first;
    int count;
  };
  static constexpr UpperBits kOutputBits{0, 2};
  static constexpr UpperBits kCropSizeBits{2, 2};
  static constexpr UpperBits kCropStartBits{4, 1};

  static int Join(uint8_t low, uint8_t upper, UpperBits bits) {
    return low | (upper >> bits.first & ((1 << bits.count) - 1)) << 8;
  }

  explicit Scaler(const uint8_t* r)
      : output(Join(r[0], r[3], kOutputBits)),
        cropSize(Join(r[1], r[3], kCropSizeBits)),
        cropStart(Join(r[2], r[3], kCropStartBits)) {}
  int Source(int i) const { return cropStart + i * cropSize / output; }

  int output;
  int cropSize;
  int cropStart;
};

class DxBoard : public Board, private RegisterChip {
 public:
  DxBoard(Surroundings& around, const BoardSetup& setup, int index)
      : Board(around, setup, index), RegisterChip(state.decoder), dac_(around, state) {
    bridge.Bus().Attach(kDecoderAddress, *this);
    bridge.Bus().Attach(kDecoderAddress | I2cBus::kRead, *this);
    bridge.Bus().Attach(kOctalDacAddress, dac_);
  }

 private:
  // The low three bits of the sub-address are the channel.
  struct OctalDac : RegisterChip {
    OctalDac(const Surroundings& around, BoardState& board)
        : RegisterChip(board.octalDac), faults(around.faults) {}
    bool Start(uint8_t /*address*/) override { return !faults.noOctalDac; }
    const Faults& faults;
  };

  bool Start(uint8_t /*address*/) override { return !around_.faults.noDecoder; }

  std::optional<uint8_t> Read(int index) override {
    if (index > 0 || around_.faults.blankDecoder) return std::nullopt;
    if (!(At(kStatusControl) & kSecondStatus)) return kDecoderIdentity | (Odd() ? kOddField : 0);
    const bool locked = !around_.faults.noSignal && !around_.faults.noSync;
    return (locked ? 0 : kNoLock) | (At60Hz() ? kFound60Hz : 0);
  }

  bool SetFor60Hz() const override { return At(kFieldRate) & kRate60Hz; }
  Format OutputFormat() const { return static_cast<Format>(At(kOutputFormat) & 3); }

  void Scan(Raster& raster) const override {
    Scaler across(&state.decoder[kHorizontalScaler]);
    const Scaler down(&state.decoder[kVerticalScaler]);
    if (OutputFormat() == Format::GreyPairs) across.output *= 2;
    const int firstLine = At60Hz() ? kFirstLine60Hz : kFirstLine50Hz;
    raster.input = (At(kInputSelect) & 3) + 1;
    for (int i = 0; i < across.output; ++i) raster.columns.Add(across.Source(i) - kFirstPixel);
    for (int i = 0; i < down.output; ++i) {
      raster.rows.Add(around_.faults.noSignal ? -1 : 2 * (down.Source(i) - firstLine) + Odd());
    }
  }

  std::optional<Layout> Deliver(Layout layout) const override {
    if (layout == Layout::Word && OutputFormat() == Format::GreyPairs) return Layout::Grey;
    Format needed = Format::Yuv;
    if (layout == Layout::Word) needed = Format::Rgb555;
    if (layout == Layout::Rgb32) needed = Format::Rgb888;
    if (OutputFormat() != needed) return std::nullopt;
    return layout;
  }

  uint32_t Encode(Rgb colour, Layout layout, int /*column*/) const override {
    return Pack(colour, layout);
  }

  OctalDac dac_;
};

}  // namespace

std::unique_ptr<Board> MakeDxBoard(Surroundings& around, const BoardSetup& setup, int index) {
  return std::make_unique<DxBoard>(around, setup, index);
}

}  // namespace kdsim
