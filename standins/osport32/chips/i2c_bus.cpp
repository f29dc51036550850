/*
 * Finishes bytes for two masters. For the bit-banged one, the falling edge after the eighth clock
 * leads to EndByte and the one after the ninth to EndAcknowledge; RunTransfer calls the chip
 * directly, without clocks. Both count the transfer and pick the chip in the same way.
 */
#include "standins/osport32/chips/i2c_bus.h"

namespace kdsim {

constexpr uint8_t kReleased = 0xFF;

void I2cBus::EndByte() {
  const auto byte = static_cast<uint8_t>(sampled_);
  if (phase_ == Phase::Address) {
    selected_ = CountTransferAndFail() ? nullptr : Select(byte);
    index_ = 0;
  } else if (phase_ == Phase::Writing && selected_) {
    selected_->Write(index_++, byte);
  }
  // Low is an acknowledge. After a byte the chip has sent, the line is normally left to the
  // master.
  chipData_ = !selected_ || (phase_ == Phase::Reading && !selected_->AcknowledgesItself());
}

void I2cBus::EndAcknowledge() {
  // The acknowledge is now the lowest bit: samples ending in 0x140 mean 0xA0, acknowledged.
  const auto byte = static_cast<uint8_t>(sampled_ >> 1);
  const bool acknowledged = !(sampled_ & 1);
  Trace(byte, acknowledged, phase_ == Phase::Address, false);
  if (phase_ == Phase::Address) phase_ = byte & kRead ? Phase::Reading : Phase::Writing;
  clocks_ = 0;
  chipData_ = true;
  if (phase_ != Phase::Reading) return;

  const auto next = selected_ && acknowledged ? selected_->Read(index_++) : std::nullopt;
  if (!next) selected_ = nullptr;
  // The top bit goes out at once; ClockFell shifts out the other seven.
  sending_ = next.value_or(kReleased);
  chipData_ = sending_ & 0x80;
}

I2cBus::Outcome I2cBus::RunTransfer(uint8_t address, uint8_t subAddress, uint8_t& data) {
  const bool failed = CountTransferAndFail();
  Chip* chip = failed || !DataLine() ? nullptr : Select(address);
  Trace(address, chip, true, true);
  if (!chip) return failed && around_.faults.failByHanging ? Outcome::Hanging : Outcome::Aborted;

  if (address & kRead) {
    data = chip->Read(0).value_or(kReleased);
    Trace(data, false, false, true);
  } else {
    chip->Write(0, subAddress);
    Trace(subAddress, true, false, true);
    chip->Write(1, data);
    Trace(data, true, false, true);
  }
  return Outcome::Done;
}

bool I2cBus::CountTransferAndFail() {
  ++counters_.transfers;
  Faults& faults = around_.faults;
  // A value of 3 lets two transfers pass and then stays at 1, where Strike decides about each
  // further one.
  if (faults.failTransfer == 1) return Strike(faults.failCount);
  if (faults.failTransfer > 1) --faults.failTransfer;
  return false;
}

Chip* I2cBus::Select(uint8_t address) {
  Chip* chip = chips_[address];
  return chip && chip->Start(address) ? chip : nullptr;
}

void I2cBus::StartTrace() {
  tracing_ = true;
  bytes_.Clear();
  lines_.Clear();
  TraceLines();
}

void I2cBus::Trace(uint8_t value, bool acknowledged, bool isAddress, bool hardware) {
  if (tracing_) bytes_.Add({around_.now, value, acknowledged, isAddress, hardware, prst_});
}

}  // namespace kdsim
