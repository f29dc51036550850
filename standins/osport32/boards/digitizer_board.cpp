#include "standins/osport32/boards/digitizer_board.h"

#include <cmath>

namespace kdsim {
namespace {

// The upper half of an address picks the device. The lower half picks an LCA's register, or is
// bits 12-14 of a port.
constexpr uint8_t kDeviceBits = 0xF0;
constexpr int kAddressesPerDevice = 8;
constexpr uint8_t kAcquisitionLca = 0x10;
constexpr uint8_t kDac = 0x20;
constexpr uint8_t kPort30 = 0x30;
constexpr uint8_t kPort50 = 0x50;
constexpr uint8_t kPort60 = 0x60;
constexpr uint8_t kStatusPort = 0x51;
constexpr uint8_t kUpperBitsPort = 0x71;  // bits 8-11 of the word last read

constexpr uint16_t kSelectPin = 0x01;  // port 0x50

constexpr uint8_t kDonePin = 0x02;  // port 0x51
constexpr uint8_t kReadyPin = 0x04;
constexpr uint8_t kDigitalInput = 0x08;

constexpr uint16_t kSynthesiserData = 0x01;  // port 0x60
constexpr uint16_t kSynthesiserClock = 0x02;
constexpr int kPostDividerShift = 2;
constexpr std::array kPostDividers{4, 5, 6, 7, 3, 1, 1, 8};
constexpr int kPixelClockRegister = 2;
constexpr double kPixelClock60Hz = 13.5;

// The timing-RAM entries of the picture's first pixel.
struct Origin {
  int pixel;
  int line;
};
constexpr Origin kOrigin50Hz{152, 19};
constexpr Origin kOrigin60Hz{124, 14};

int SubDevice(uint8_t address) { return (address & ~kDeviceBits) / 2; }

}  // namespace

DigitizerBoard::DigitizerBoard(Surroundings& around, const BoardSetup& setup, int index,
                               const Wiring& wiring)
    : Board(around, setup, index),
      acquisition(around, state, wiring.design),
      dacStrobe_(wiring.dacStrobe),
      dac_(state, wiring.dacChannels),
      synthesiser_(state) {
  for (uint8_t first : {kAcquisitionLca, kPort30, kPort50, kPort60}) {
    Decode(first, kAddressesPerDevice);
  }
  Decode(kAcquisitionLca | I2cBus::kRead, kAddressesPerDevice);
  for (uint8_t address : {kDac, kStatusPort, kUpperBitsPort}) Decode(address, 1);
}

void DigitizerBoard::Decode(uint8_t first, int count) {
  for (int i = 0; i < count; ++i) bridge.Bus().Attach(first + 2 * i, *this);
}

bool DigitizerBoard::Start(uint8_t address) {
  address_ = address;
  return true;
}

void DigitizerBoard::Write(int index, uint8_t byte) {
  if (index == 0) highByte_ = byte;
  if (index == 1) WriteWord(highByte_ << 8 | byte);
}

void DigitizerBoard::WriteWord(uint16_t word) {
  const uint16_t latched = SubDevice(address_) << 12 | (word & 0xFFF);
  switch (address_ & kDeviceBits) {
    case kAcquisitionLca:
      return acquisition.Write(SubDevice(address_), word);
    case kDac:
      return dac_.Shift(word & 1);
    case kPort30:
      state.port30 = latched;
      return PortsChanged();
    case kPort50:
      state.port50 = latched;
      acquisition.SetPins(word & kSelectPin, word & kProgramPin);
      dac_.SetStrobe(word & dacStrobe_);
      return PortsChanged();
    case kPort60:
      state.port60 = latched;
      return synthesiser_.SetPins(word & kSynthesiserClock, word & kSynthesiserData);
    default:
      return WriteOwn(address_, word);
  }
}

std::optional<uint8_t> DigitizerBoard::Read(int index) {
  if (index > 0) return std::nullopt;
  if (address_ == kUpperBitsPort) return static_cast<uint8_t>(lastRead_ >> 8 << 4);
  if (address_ == kStatusPort) {
    lastRead_ = Status();
  } else if ((address_ & kDeviceBits) == kAcquisitionLca) {
    lastRead_ = acquisition.Read(SubDevice(address_));
  } else {
    lastRead_ = ReadOwn(address_);
  }
  return static_cast<uint8_t>(lastRead_);
}

uint8_t DigitizerBoard::Status() const {
  return OwnStatus() | (acquisition.Done() ? kDonePin : 0) | (acquisition.Ready() ? kReadyPin : 0) |
         (digitalInput ? kDigitalInput : 0);
}

bool DigitizerBoard::SetFor60Hz() const {
  const int divider = kPostDividers[(state.port60 >> kPostDividerShift) % kPostDividers.size()];
  return std::abs(synthesiser_.Megahertz(kPixelClockRegister) / divider - kPixelClock60Hz) < 0.05;
}

void DigitizerBoard::Scan(Raster& raster) const {
  const Origin origin = At60Hz() ? kOrigin60Hz : kOrigin50Hz;
  const bool lower = Odd() != At60Hz();
  const auto pixels = acquisition.Ram(AcquisitionLca::kPixelRam);
  const auto lines = acquisition.Ram(AcquisitionLca::kLineRam);
  raster.input = Input();
  for (int i = 0; i < std::ssize(pixels); ++i) {
    if (pixels[i] & AcquisitionLca::kCapturedEntry) raster.columns.Add(i - origin.pixel);
    if (lines[i] & AcquisitionLca::kCapturedEntry) raster.rows.Add(2 * (i - origin.line) + lower);
  }
}

}  // namespace kdsim
