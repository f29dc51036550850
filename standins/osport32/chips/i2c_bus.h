// A board's serial bus: the state machine that turns two lines into bytes, and the chips under it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "standins/osport32/core/surroundings.h"

namespace kdsim {

// `index` counts the bytes of a transfer after its address.
class Chip {
 public:
  virtual ~Chip() = default;
  // Returns the acknowledge.
  virtual bool Start(uint8_t /*address*/) { return true; }
  virtual void Write(int index, uint8_t byte) = 0;
  // Nothing: the chip has no more to send and lets go of the data line.
  virtual std::optional<uint8_t> Read(int index) = 0;
  // Such a chip pulls the data line low on the ninth clock of a byte that it has sent.
  virtual bool AcknowledgesItself() const { return true; }
};

class I2cBus {
 public:
  static constexpr uint8_t kRead = 1;  // in an address

  struct TracedByte {
    Nanoseconds time;
    uint8_t value;
    bool acknowledged;
    bool isAddress;
    bool hardware;
    bool prst;
  };
  struct TracedLines {
    Nanoseconds time;
    bool clock;
    bool data;
  };
  enum class Outcome { Done, Aborted, Hanging };

  I2cBus(Surroundings& around, Counters& counters) : around_(around), counters_(counters) {}

  // The read address and the write address are attached one by one.
  void Attach(uint8_t address, Chip& chip) { chips_[address] = &chip; }

  // The bit-banged master's side. When both lines change at once, the clock's edge counts.
  [[gnu::always_inline]] void Drive(bool clock, bool data) {
    if (clock != clock_) {
      clock_ = clock;
      masterData_ = data;
      if (phase_ != Phase::Idle) clock ? ClockRose() : ClockFell();
    } else if (data != masterData_) {
      const bool before = DataLine();
      masterData_ = data;
      if (clock && DataLine() != before) {
        phase_ = data ? Phase::Idle : Phase::Address;
        clocks_ = 0;
      }
    }
  }
  [[gnu::always_inline]] bool DataLine() const {
    return masterData_ & chipData_ & !around_.faults.dataLineStuckLow;
  }

  // The bridge's own master: writes the sub-address and `data`, or reads one byte into `data`.
  Outcome RunTransfer(uint8_t address, uint8_t subAddress, uint8_t& data);

  void SetPrst(bool level) { prst_ = level; }
  void StartTrace();
  void StopTrace() { tracing_ = false; }
  void TraceLines() { lines_.Add({around_.now, clock_, DataLine()}); }
  const Journal<TracedByte>& TracedBytes() const { return bytes_; }
  const Journal<TracedLines>& LineChanges() const { return lines_; }

 private:
  enum class Phase { Idle, Address, Writing, Reading };
  static constexpr int kByteClocks = 8;

  [[gnu::always_inline]] void ClockRose() {
    sampled_ = sampled_ << 1 | DataLine();
    ++clocks_;
  }
  [[gnu::always_inline]] void ClockFell() {
    if (clocks_ >= kByteClocks) {
      clocks_ == kByteClocks ? EndByte() : EndAcknowledge();
    } else if (phase_ == Phase::Reading) {
      chipData_ = (sending_ << clocks_) & 0x80;
    }
  }
  void EndByte();
  void EndAcknowledge();
  bool CountTransferAndFail();
  Chip* Select(uint8_t address);
  void Trace(uint8_t value, bool acknowledged, bool isAddress, bool hardware);

  Surroundings& around_;
  Counters& counters_;
  bool clock_ = true;
  bool masterData_ = true;
  bool chipData_ = true;
  Phase phase_ = Phase::Idle;
  int clocks_ = 0;  // of this byte
  uint32_t sampled_ = 0;
  uint8_t sending_ = 0;
  int index_ = 0;
  Chip* selected_ = nullptr;
  std::array<Chip*, 256> chips_{};

  bool prst_ = false;
  bool tracing_ = false;
  Journal<TracedByte> bytes_;
  Journal<TracedLines> lines_;
};

}  // namespace kdsim
