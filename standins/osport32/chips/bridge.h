// The PCI bridge: configuration space, registers, both I2C masters, field capture and interrupts.
#pragma once

#include "standins/osport32/chips/field_dma.h"
#include "standins/osport32/chips/i2c_bus.h"

namespace kdsim {

class Bridge {
 public:
  static constexpr uint32_t kWindowSize = 4096;
  static constexpr uint32_t kI2cControl = 0x60;
  // The events that can interrupt, as bits of a mask.
  enum Event { kEvenEnd, kOddEnd, kFieldBegin, kEventCount };
  using EventCounts = std::array<uint32_t, kEventCount>;

  Bridge(Surroundings& around, BoardState& state, uint32_t baseAddress, uint8_t irq);

  I2cBus& Bus() { return bus_; }

  void WriteConfig(uint32_t dword, uint32_t value);
  uint32_t BaseAddress() const;
  bool DecodesMemory() const;

  // Nearly all accesses are the bit-banged master's. Its path is inline down to the bus's state
  // machine, which a sanitizer's build would otherwise call piece by piece.
  [[gnu::always_inline]] uint32_t Read(uint32_t offset) const {
    if (offset != kI2cControl) return ReadOther(offset);
    return i2cControl_ | i2cResult_ | (bus_.DataLine() ? kSensedData : 0);
  }
  [[gnu::always_inline]] void Write(uint32_t offset, uint32_t value) {
    if (offset == kI2cControl) {
      i2cControl_ = value & kI2cWritable;
      i2cResult_ &= ~(value & kAborted);
      const uint32_t lines = value & kBypass ? value : kData | kClock;
      bus_.Drive(lines & kClock, lines & kData);
    } else {
      WriteOther(offset, value);
    }
    if (tracing_) [[unlikely]]
      Trace(offset, value);
  }

  // `offered`: the front end passes this field on.
  void BeginField(bool odd, bool offered);
  void FirstLine(const FrontEnd& frontEnd);
  std::optional<CapturedField> EndField(const FrontEnd& frontEnd, uint32_t frame);

  // Whether it is capturing such a field, or would if the front end offered one.
  bool Capturing(bool odd) const { return field_ != Field::None && odd_ == odd; }
  bool Wants(bool odd) const;
  bool IsWritingInto(const Item& memory) const;

  uint32_t EnabledEvents() const;
  // How often each event has interrupted.
  const EventCounts& Interrupts() const { return interrupts_; }
  void Acknowledge(uint32_t events);

  void StartTrace();
  void StopTrace();
  const Journal<RegisterWrite>& TracedWrites() const { return writes_; }

 private:
  enum class Field { None, Begun, Running, Lost };

  static constexpr uint32_t kBypass = 0x002;
  static constexpr uint32_t kData = 0x004;
  static constexpr uint32_t kClock = 0x008;
  static constexpr uint32_t kI2cWritable = 0x0FF;
  static constexpr uint32_t kAborted = 0x200;
  static constexpr uint32_t kSensedData = 0x400;

  uint32_t& Register(uint32_t offset) const { return state_.registers[offset / 4]; }
  uint32_t ReadOther(uint32_t offset) const;
  void WriteOther(uint32_t offset, uint32_t value);
  void WriteCapture(uint32_t value);
  void RunI2cTransfer(uint32_t frame);
  void Raise(Event event);
  void Trace(uint32_t offset, uint32_t value);

  uint32_t i2cControl_ = 0;
  uint32_t i2cResult_ = 0;  // the abort bit and the byte read
  bool tracing_ = false;
  I2cBus bus_;
  Surroundings& around_;
  BoardState& state_;
  Nanoseconds i2cBusyUntil_ = 0;
  EventCounts interrupts_{};
  Journal<RegisterWrite> writes_;

  Field field_ = Field::None;
  bool odd_ = false;
  bool single_ = false;
  FieldDma dma_;
};

}  // namespace kdsim
