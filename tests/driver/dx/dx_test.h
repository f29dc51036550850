// What the tests of the DX driver share.
#pragma once

#include "tests/support/driver_test.h"

namespace kdtest {

using Bytes = std::vector<uint8_t>;
using Messages = std::vector<Bytes>;

constexpr uint32_t kCaptureRegister = 0x40;
constexpr uint32_t kInterruptRegister = 0x48;
constexpr uint32_t kI2cControlRegister = 0x60;
constexpr uint32_t kEvenStart = 0x00;
constexpr uint32_t kOddStart = 0x0C;
constexpr uint32_t kEvenEnd = 0x8C;
constexpr uint32_t kOddEnd = 0x90;

// The bridge's master gives up after so many.
constexpr uint32_t kAttempts = 5;

inline Bytes ToDecoder(uint8_t reg, uint8_t value) { return {0x40, reg, value}; }
inline Bytes ToDac(uint8_t channel, uint8_t code) {
  return {0x48, static_cast<uint8_t>(0xF0 + channel), code};
}

inline uint8_t Decoder(int reg) { return kdsim::Inspect().decoder[reg]; }
inline uint32_t CaptureBits() { return kdsim::Inspect().Register(kCaptureRegister) & 0xF; }

// What the bridge's own master has sent since StartTrace.
inline Messages TracedMessages() {
  Messages messages;
  for (const kdsim::Transfer& transfer : kdsim::Transfers()) {
    if (transfer.hardware) messages.push_back(transfer.bytes);
  }
  return messages;
}

inline std::vector<uint32_t> TracedWritesTo(uint32_t offset) {
  std::vector<uint32_t> values;
  for (const kdsim::RegisterWrite& write : kdsim::RegisterWrites()) {
    if (write.offset == offset) values.push_back(write.value);
  }
  return values;
}

// Runs a line and returns what it sent.
inline Messages Sent(const Device& device, const std::string& line, const Error& expected = kOk) {
  kdsim::StartTrace();
  EXPECT_EQ(device.Run(line), expected) << line;
  return TracedMessages();
}

// Leaves the clock less than 0.1 ms into the next such field.
inline void StepToFieldBegin(bool odd) {
  bool begun = false;
  kdsim::OnField([&](const kdsim::FieldEvent& event) {
    begun |= event.phase == kdsim::FieldPhase::Begin && event.odd == odd;
  });
  while (!begun) kdsim::Step(100 * kdsim::kMicrosecond);
  kdsim::OnField({});
}

inline void SetWindow(AcquireDef& definition, uint16_t width, uint16_t lines) {
  definition.width[KD_ODD] = definition.width[KD_EVEN] = width;
  definition.lines[KD_ODD] = definition.lines[KD_EVEN] = lines;
}

}  // namespace kdtest
