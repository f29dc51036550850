/*
 * Sets the analog switches of the LX-A, or shifts a word out bit by bit over lines of the input
 * port. Other boards ignore the command. Apply picks the action from the selector, and its false
 * result, for a value that does not fit, becomes an error; an unknown selector is accepted without
 * effect.
 */
#include "driver/lx/analog_value.h"

#include "driver/chips/sport.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/lx/lx.h"

namespace kd {
namespace {

enum Selector { kSerialWord = 30, kSwitch1 = 31, kSwitch2 = 32, kBothSwitches = 33 };

constexpr PortField kAnalogSwitch1{Port::Input, 0x0100};
constexpr PortField kAnalogSwitch2{Port::Input, 0x0200};
constexpr PortField kBothAnalogSwitches{Port::Input, 0x0300};
constexpr PortField kSerialLines{Port::Input, 0x1C00};
constexpr uint16_t kSerialClock = 2;
constexpr uint16_t kSerialData = 4;

constexpr unsigned kDefaultBits = 8;
constexpr unsigned kMaxBits = 31;

// Negative values are refused first. The shift stays defined because callers pass at most 31 bits.
bool Fits(int16_t value, unsigned bits) { return value >= 0 && value >> bits == 0; }

// The receiver is slow, hence the timed transfers.
bool SendSerialWord(DeviceHandle& handle, int16_t value, unsigned bits) {
  if (bits > kMaxBits || !Fits(value, bits)) return false;
  SetSportSlowMode(true);
  WritePort(handle, kSerialLines, kSerialData | kSerialClock);
  // The highest bit goes first. Each bit is put on the data line with the clock low and held while
  // the clock rises, so 5 in 8 bits goes out as 0, 0, 0, 0, 0, 1, 0, 1.
  while (bits-- > 0) {
    const uint16_t data = Bit(value, bits) ? kSerialData : 0;
    WritePort(handle, kSerialLines, data);
    WritePort(handle, kSerialLines, data | kSerialClock);
  }
  WritePort(handle, kSerialLines, kSerialData | kSerialClock);
  // The read strobe of the second table chip, which the LX-A lacks, latches the word.
  ReadChip(handle, *LxOf(handle).chips[kFirstIlutChip + 1], WholeRegister(0));
  SetSportSlowMode(false);
  return true;
}

bool SetSwitches(DeviceHandle& handle, PortField switches, int16_t value) {
  // The mask's width sets the range: 0 or 1 for a single switch, 0 to 3 for both.
  if (!Fits(value, std::popcount(switches.bits.mask))) return false;
  WritePort(handle, switches, value);
  return true;
}

bool Apply(DeviceHandle& handle, uint16_t selector, int16_t value) {
  switch (LowByte(selector)) {
    case kSerialWord:
      // Selector 0x0C1E sends 12 bits, and 0x001E the default 8.
      return SendSerialWord(handle, value, HighByte(selector) ? HighByte(selector) : kDefaultBits);
    case kSwitch1:
      return SetSwitches(handle, kAnalogSwitch1, value);
    case kSwitch2:
      return SetSwitches(handle, kAnalogSwitch2, value);
    case kBothSwitches:
      return SetSwitches(handle, kBothAnalogSwitches, value);
    default:
      return true;
  }
}

}  // namespace

void SetAnalogValueLx(DeviceHandle& handle, uint16_t selector, int16_t value) {
  if (!IsLxA(handle) || Apply(handle, selector, value)) return;
  SetErrorFmt(handle, ErrorCode::IllegalArgument, "SetAnalogValue(%d,%d!)", selector, value);
}

}  // namespace kd
