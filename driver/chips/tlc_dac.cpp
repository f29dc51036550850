/*
 * Drives the DACs by shifting out a serial word bit by bit, with one Sport byte write for each
 * bit. TlcDacWrite hands consecutive channels to TlcDacLoad, which remembers each value and sends
 * its code. Reads are answered from that memory and cause no bus traffic.
 */
#include "driver/chips/tlc_dac.h"

#include <algorithm>

#include "driver/chips/sport.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/framework/base/text.h"

namespace kd {
namespace {

// The serial word: the channel, a bit that doubles the range, and an eight-bit code.
constexpr unsigned kChannelShift = 9;
constexpr uint16_t kDoubleRange = 0x100;
constexpr uint16_t kMaxValue = 511;

// The channel number takes two bits on the TLC5620 and three on the TLC5628.
struct TlcDacModel {
  uint16_t channels;
  int wordBits;
};
// Two channel bits, the range bit and eight code bits make 11; the third channel bit of the
// TLC5628 makes it 12.
constexpr TlcDacModel kTlc5620{4, 11};
constexpr TlcDacModel kTlc5628{8, 12};

struct TlcDacData : ChipObject {
  uint8_t address;
  uint16_t channels;
  int wordBits;
  uint16_t values[kTlc5628.channels] = {};
};

void TlcDacLoad(DeviceHandle& handle, TlcDacData& dac, uint32_t channel, uint16_t value) {
  if (channel >= dac.channels) return;
  // Stored before the clamp, so a request for 600 reads back as 600 although the DAC is sent the
  // code for 511.
  dac.values[channel] = value;
  const uint16_t code = std::min(value, kMaxValue);
  // From 256 on the range doubles and the code halves, which loses the lowest bit: 300 becomes
  // 0x100 | 150 = 0x196, and so does 301.
  const uint32_t word =
      channel << kChannelShift | (code < kDoubleRange ? code : kDoubleRange | code >> 1);
  // The highest bit goes first, so the channel number leads the word.
  for (int bit = dac.wordBits - 1; bit >= 0; --bit) {
    SportWriteByte(handle, dac.address, Bit(word, bit));
  }
}

void TlcDacRead(DeviceHandle& /*handle*/, ChipObject& chip, const ChipRequest& request) {
  if (!request.field.IsWhole()) return;
  const auto& dac = static_cast<TlcDacData&>(chip);
  for (uint32_t channel = request.field.reg; uint16_t & value : request.values) {
    // A run that goes past the last channel reads 0 there, and TlcDacLoad ignores a write to the
    // same place.
    value = channel < dac.channels ? dac.values[channel] : 0;
    ++channel;
  }
}

void TlcDacWrite(DeviceHandle& handle, ChipObject& chip, const ChipRequest& request) {
  if (!request.field.IsWhole()) return;
  for (uint32_t channel = request.field.reg; const uint16_t value : request.values) {
    TlcDacLoad(handle, static_cast<TlcDacData&>(chip), channel++, value);
  }
}

constexpr ChipOperations kOperations{TlcDacRead, TlcDacWrite, ChipProbeTrue,
                                     DestroyChip<TlcDacData>};

}  // namespace

Chip CreateTlcDacChip(uint8_t address, TlcDacType type) {
  const bool octal = type == TlcDacType::Tlc5628;
  const TlcDacModel& model = octal ? kTlc5628 : kTlc5620;
  Chip chip(Make<TlcDacData>(ChipObject{&kOperations}, address, model.channels, model.wordBits)
                .release());
  if (!chip) return nullptr;
  FormatText(chip->name, octal ? "TLC5628 0x%lx" : "TLC5620 0x%lx",
             static_cast<unsigned long>(address));
  return chip;
}

}  // namespace kd
