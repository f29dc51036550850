// The monochrome board in its three variants.
#include <charconv>
#include <utility>

#include "standins/osport32/boards/digitizer_board.h"

namespace kdsim {
namespace {

constexpr uint8_t kTableChips = 0x0C;
constexpr uint8_t kAnalogStrobe = 0x0F;  // the second table chip's read address
constexpr int kTableSize = 256;
constexpr int kTablesPerChip = 16;

constexpr uint16_t kInput = 0x0003;  // port 0x30
constexpr int kTableNumberShift = 4;
constexpr uint16_t kAnalogIdle = 0x0400;
constexpr uint16_t kAnalogClock = 0x0800;
constexpr uint16_t kAnalogData = 0x1000;
constexpr uint16_t kVersionProbe = 0x0800;

constexpr uint16_t kDacStrobe = 0x08;  // port 0x50
constexpr uint16_t kTableAccess = 0x10;
constexpr uint16_t kTableCount = 0x20;  // low holds the address counters at 0
constexpr uint16_t kBytePixels = 0x40;

constexpr uint8_t kVersionBit = 0x80;  // port 0x51

// Boards below revision 1.999 are the first generation.
bool IsSecondGeneration(const BoardSetup& setup) {
  constexpr double kFirstOfSecondGeneration = 1.999;
  const std::string& text = setup.revision;
  double revision = 0;
  std::from_chars(text.data(), text.data() + text.size(), revision);
  return revision >= kFirstOfSecondGeneration;
}

class LxBoard : public DigitizerBoard {
 public:
  LxBoard(Surroundings& around, const BoardSetup& setup, int index)
      : DigitizerBoard(around, setup, index,
                       {Lca::Design::LxVs, IsSecondGeneration(setup) ? 8U : 4U, kDacStrobe}),
        analog_(setup.type == BoardType::LxA),
        secondGeneration_(IsSecondGeneration(setup)) {
    digitalInput = setup.type == BoardType::LxVs;
    Decode(kTableChips, analog_ ? 1 : 2);
    Decode(kTableChips | I2cBus::kRead, 2);
  }

 private:
  struct TableChip {
    std::array<uint8_t, kTablesPerChip * kTableSize> entries{};
    uint8_t counter = 0;
  };

  int SelectedTable() const {
    return (state.port30 >> kTableNumberShift) % kTablesPerChip * kTableSize;
  }

  void WriteOwn(uint8_t address, uint16_t word) override {
    if (!(state.port50 & kTableAccess)) return;
    TableChip& chip = chips_[(address - kTableChips) / 2];
    chip.entries[SelectedTable() + chip.counter] = static_cast<uint8_t>(word);
    if (state.port50 & kTableCount) ++chip.counter;
    ++state.counters.tableWrites;
  }

  uint16_t ReadOwn(uint8_t address) override {
    if (analog_ && address == kAnalogStrobe) state.analogWord = std::exchange(shifted_, {});
    const TableChip& chip = chips_[(address - kTableChips) / 2];
    return chip.entries[SelectedTable() + chip.counter];
  }

  void PortsChanged() override {
    if (!(state.port50 & kTableCount)) {
      for (TableChip& chip : chips_) chip.counter = 0;
    }
    const bool clock = state.port30 & kAnalogClock;
    if (state.port30 & kAnalogIdle) {
      shifted_ = {};
    } else if (clock && !analogClock_) {
      shifted_ = {shifted_.value << 1 | ((state.port30 & kAnalogData) != 0), shifted_.bits + 1};
    }
    analogClock_ = clock;
  }

  uint8_t OwnStatus() const override {
    return secondGeneration_ && (state.port30 & kVersionProbe) ? kVersionBit : 0;
  }
  std::span<const uint8_t> Table(int channel) const override { return chips_.at(channel).entries; }
  int Input() const override { return (state.port30 & kInput) + 1; }

  void Scan(Raster& raster) const override {
    DigitizerBoard::Scan(raster);
    raster.monochrome = true;
  }

  // Bytes while the channels take turns, whatever window the bridge has.
  std::optional<Layout> Deliver(Layout layout) const override {
    return layout == Layout::Word && (state.port50 & kBytePixels) ? Layout::Grey : layout;
  }

  // For byte pixels the two channels take turns, which is what doubles the highest pixel clock.
  uint32_t Encode(Rgb colour, Layout layout, int column) const override {
    const int entry = SelectedTable() + Grey(colour);
    const uint8_t a = chips_[0].entries[entry];
    const uint8_t b = chips_[1].entries[entry];
    if (layout == Layout::Word) return b << 8 | a;
    if (layout == Layout::Rgb32) return Rgb32({a, a, a});
    return layout == Layout::Grey && column % 2 ? b : a;
  }

  bool analog_;
  bool secondGeneration_;
  bool analogClock_ = false;
  SerialWord shifted_;
  std::array<TableChip, 2> chips_;
};

}  // namespace

std::unique_ptr<Board> MakeLxBoard(Surroundings& around, const BoardSetup& setup, int index) {
  return std::make_unique<LxBoard>(around, setup, index);
}

}  // namespace kdsim
