#include "driver/chips/i2c.h"

#include <atomic>
#include <concepts>

#include "driver/framework/base/arithmetic.h"
#include "driver/framework/base/timing.h"
#include "driver/framework/bridge/eeprom_i2c.h"

namespace kd {
namespace {

constexpr int kAttempts = 3;
constexpr int kMaxReleaseClocks = 100;
constexpr uint32_t kStepMicroseconds = 4;
constexpr uint32_t kIdleMicroseconds = 20;
constexpr uint32_t kReleaseMicroseconds = 10;

// How often the clock-low state is written before an acknowledge clock, to give the device time.
constexpr int kShortSettle = 2;
constexpr int kLongSettle = 3;

constinit std::atomic<int32_t> retryCount = 0;
constinit std::atomic<int32_t> fastDelay = -1;

enum class Pace { Timed, Untimed, Looped };

// The levels of the data and the clock line.
enum LineState : uint32_t {
  D0C0 = 0,
  D0C1 = MaskOf(Field::I2C_SETSCL),
  D1C0 = MaskOf(Field::I2C_SETSDA),
  D1C1 = D1C0 | D0C1,
};

// The lines during one transfer. A missing acknowledge is noted, but the attempt runs to its end.
class Wire {
 public:
  Wire(RegisterAddress control, Pace pace)
      : control_(control),
        base_((ReadRegister32(control) & ~D1C1) | MaskOf(Field::I2C_SETBYPASS)),
        timed_(pace == Pace::Timed),
        spin_(pace == Pace::Looped ? fastDelay.load() : 0) {}

  bool Timed() const { return timed_; }

  void Set(LineState state) {
    SpinDelay(spin_);
    Write(base_ | state);
    if (timed_) DelayMicroseconds(kStepMicroseconds);
  }

  // One after the other. Passed one by one, they need no array that the loop would walk through.
  template <std::same_as<LineState>... More>
  void Set(LineState first, More... more) {
    Set(first);
    (Set(more), ...);
  }

  void Idle() {
    Set(D1C1);
    if (timed_) DelayMicroseconds(kIdleMicroseconds);
  }

  void Start() { Set(D0C1, D0C0); }
  void Stop() { Set(D0C0, D0C1, D1C1); }

  void Send(uint8_t byte) {
    for (int bit = 7; bit >= 0; --bit) {
      const LineState low = Bit(byte, bit) ? D1C0 : D0C0;
      Set(low, Bit(byte, bit) ? D1C1 : D0C1, low);
    }
  }

  uint8_t Receive() {
    uint8_t byte = 0;
    for (int bit = 0; bit < 8; ++bit) {
      Set(D1C1);
      byte = byte << 1 | DataIsHigh();
      Set(D1C0);
    }
    return byte;
  }

  // Leaves the clock high. `missing` is Ok where no acknowledge is due. False on a failure.
  bool AcknowledgeClock(int settle, Status missing) {
    for (int i = 0; i < settle; ++i) Set(D1C0);
    Set(D1C1);
    if (!Failed(missing) || !DataIsHigh()) return true;
    result_ = missing;
    return false;
  }

  void Acknowledge(int settle, Status missing) {
    AcknowledgeClock(settle, missing);
    Set(D1C0);
  }

  // The same, but the data line stays at the device's level until the clock is low.
  void HeldAcknowledge(Status missing) {
    Set(AcknowledgeClock(kShortSettle, missing) ? D0C0 : D1C0, D1C0);
  }

  // Clocks a device that still holds the data line until it lets go.
  void CheckRelease() {
    DelayMicroseconds(kReleaseMicroseconds);
    if (DataIsHigh()) return;
    result_ = Status::NoDataAcknowledge;
    for (int i = 0; !DataIsHigh() && i < kMaxReleaseClocks; ++i) Set(D1C0, D1C1);
    Set(D1C0);
    Stop();
    DelayMicroseconds(kReleaseMicroseconds);
  }

  Status TakeResult() { return std::exchange(result_, Status::Ok); }

  // Gives the pins back to the bridge's own master.
  void End() { Write((base_ | D1C1) & ~MaskOf(Field::I2C_SETBYPASS)); }

 private:
  bool DataIsHigh() const { return ReadRegister32(control_) & MaskOf(Field::I2C_GETSDA); }

  void Write(uint32_t word) const { ReadThenWriteRegister32(control_, word); }

  RegisterAddress control_;
  uint32_t base_;
  bool timed_;
  int32_t spin_;
  Status result_ = Status::Ok;
};

// attempt(wire, number) drives the lines once.
template <typename Attempt>
Status Transfer(const RegisterObject& registers, Pace pace, Attempt attempt) {
  FieldLocation data{};
  Status status = LocateField(registers, Field::I2C_SETSDA, data);
  if (!Failed(status)) {
    Wire wire(data.address, pace);
    for (int number = 0; number < kAttempts; ++number) {
      attempt(wire, number);
      status = wire.TakeResult();
      if (!Failed(status)) break;
      ++retryCount;
    }
    wire.End();
  }
  if (pace == Pace::Timed) DelayMicroseconds(kIdleMicroseconds);
  return status;
}

// The board's own devices acknowledge the bytes that they send. The EEPROM is a standard part and
// does not.
Status DataAcknowledgeOf(const Wire& wire, uint8_t device) {
  const bool isEeprom = (device & ~kI2cRead) == kEepromDevice;
  return wire.Timed() && isEeprom ? Status::Ok : Status::NoDataAcknowledge;
}

Status WriteFrame(const RegisterObject& registers, Pace pace, uint32_t frame) {
  return Transfer(registers, pace, [&](Wire& wire, int /*attempt*/) {
    wire.Idle();
    wire.Start();
    for (const uint32_t byte : {frame >> 16, frame >> 8, frame}) {
      wire.Send(LowByte(byte));
      wire.Acknowledge(kLongSettle, Status::NoWriteAcknowledge);
    }
    wire.Stop();
    wire.CheckRelease();
  });
}

Status ReadDevice(const RegisterObject& registers, Pace pace, uint8_t device, uint8_t& data) {
  return Transfer(registers, pace, [&](Wire& wire, int attempt) {
    const int settle = wire.Timed() ? kShortSettle : kLongSettle;
    if (attempt == 0) wire.Idle();
    wire.Start();
    wire.Send(device | kI2cRead);
    wire.Acknowledge(settle, Status::NoAddressAcknowledge);
    data = wire.Receive();
    wire.Acknowledge(settle, DataAcknowledgeOf(wire, device));
    wire.Stop();
    wire.CheckRelease();
  });
}

void SendAddress(Wire& wire, uint8_t address) {
  wire.Set(D1C1);
  wire.Start();
  wire.Send(address);
  wire.HeldAcknowledge(Status::NoAddressAcknowledge);
}

void ReadBytes(Wire& wire, uint8_t device, std::span<uint8_t> data) {
  SendAddress(wire, device | kI2cRead);
  for (uint8_t& byte : data) {
    byte = wire.Receive();
    wire.HeldAcknowledge(DataAcknowledgeOf(wire, device));
  }
  wire.Stop();
}

Pace FastPace() { return fastDelay > 0 ? Pace::Looped : Pace::Untimed; }

// The video processor takes part in the bus only while PRST is low.
template <typename Run>
Status WithPrstBracket(const RegisterObject& registers, uint8_t device, Run run) {
  const bool isMsvp = (device & ~kI2cRead) == kMsvpDevice;
  if (isMsvp) ClearPrstBit(registers);
  const Status status = run();
  if (isMsvp) SetPrstBit(registers);
  return status;
}

}  // namespace

Status I2cWriteRegisterLx(const RegisterObject& registers, uint8_t device, uint8_t subAddress,
                          uint8_t data) {
  return WriteFrame(registers, Pace::Timed, I2cFrame(device, subAddress, data));
}

Status I2cReadDeviceLx(const RegisterObject& registers, uint8_t device, uint8_t& data) {
  return ReadDevice(registers, Pace::Timed, device, data);
}

Status I2cReadRegisterLx(const RegisterObject& registers, uint8_t device, uint8_t subAddress,
                         uint8_t& data) {
  return Transfer(registers, Pace::Timed, [&](Wire& wire, int /*attempt*/) {
    SendAddress(wire, device & ~kI2cRead);
    wire.Send(subAddress);
    wire.HeldAcknowledge(Status::NoAddressAcknowledge);
    ReadBytes(wire, device, {&data, 1});
  });
}

Status I2cWriteRegister(const RegisterObject& registers, uint8_t device, uint8_t subAddress,
                        uint8_t data) {
  return WithPrstBracket(registers, device,
                         [&] { return I2cWriteRegisterLx(registers, device, subAddress, data); });
}

Status I2cReadDevice(const RegisterObject& registers, uint8_t device, uint8_t& data) {
  return WithPrstBracket(registers, device,
                         [&] { return I2cReadDeviceLx(registers, device, data); });
}

Status I2cReadRegister(const RegisterObject& registers, uint8_t device, uint8_t subAddress,
                       uint8_t& data) {
  return WithPrstBracket(registers, device,
                         [&] { return I2cReadRegisterLx(registers, device, subAddress, data); });
}

Status I2cReadBlock(const RegisterObject& registers, uint8_t device, std::span<uint8_t> data) {
  return WithPrstBracket(registers, device, [&] {
    return Transfer(registers, Pace::Timed,
                    [&](Wire& wire, int /*attempt*/) { ReadBytes(wire, device, data); });
  });
}

Status I2cWriteFrame(const RegisterObject& registers, uint32_t frame) {
  return WriteFrame(registers, FastPace(), frame);
}

Status I2cReadFrame(const RegisterObject& registers, uint8_t device, uint8_t& data) {
  return ReadDevice(registers, FastPace(), device, data);
}

int32_t GetI2cRetryCount() { return retryCount.exchange(0); }

int32_t GetFastI2CDelay() { return fastDelay; }

void StoreFastI2CDelay(int32_t delay) { fastDelay = delay; }

}  // namespace kd
