/*
 * Checks and stores the analogue levels, scales them and sends them to the DAC. The Store
 * functions change only the tables in the handle, while the Write functions take a DAC channel and
 * change only the chip. Gain and offset act as ratios on the channel's entry in dacDefaults, so
 * that entry must be set beforehand. SetReference stores and writes in one call, without scaling.
 */
#include "driver/digitizer/levels.h"

#include "driver/framework/base/arithmetic.h"

namespace kd {
namespace {

constexpr uint16_t kUnit = 2048;
constexpr uint16_t kMaxGainStep = 32;
constexpr uint16_t kMaxOffset = 4095;

StoredSetting Store(DeviceHandle& handle, PerInput& values, const char* command, uint16_t input,
                    uint16_t value) {
  if (input <= kDigitizerBoard.inputs) return StorePerInput(handle, values, input, value);
  SetErrorFmt(handle, ErrorCode::IllegalArgument, "%s(%d!,%d)", command, input, value);
  return {};
}

}  // namespace

void WriteDac(DeviceHandle& handle, uint16_t channel, uint16_t value) {
  // The chip write has to fall between the two strobe writes.
  WritePort(handle, kDigitizerBoard.dacStrobe, 1);
  WriteChip(handle, *DigitizerOf(handle).chips[kDacChip], WholeRegister(channel), value);
  WritePort(handle, kDigitizerBoard.dacStrobe, 0);
}

StoredSetting StoreGain(DeviceHandle& handle, uint16_t input, uint16_t gain) {
  return Store(handle, DigitizerOf(handle).gains, "SetGain", input, gain);
}

StoredSetting StoreOffset(DeviceHandle& handle, uint16_t input, uint16_t offset) {
  return Store(handle, DigitizerOf(handle).offsets, "SetOffset", input, offset);
}

// The DAC sets the converter's reference, so more gain is less voltage.
void WriteGain(DeviceHandle& handle, uint16_t channel, uint16_t gain) {
  // Step 3 becomes 4 * 1024 = 4096, which halves the default level. Step 0 becomes 1024, so the
  // divisor below is never zero.
  if (gain <= kMaxGainStep) gain = (gain + 1) * (kUnit / 2);
  WriteDac(handle, channel, MulDivClamp(kUnit, DigitizerOf(handle).dacDefaults[channel], gain));
}

void WriteOffset(DeviceHandle& handle, uint16_t channel, uint16_t offset) {
  // Offset 2047 gives level 2048, the plain default. Offsets past 4095 give 0 instead of wrapping
  // around.
  const uint16_t level = offset > kMaxOffset ? 0 : kMaxOffset - offset;
  WriteDac(handle, channel, MulDivClamp(level, DigitizerOf(handle).dacDefaults[channel], kUnit));
}

uint16_t SetReference(DeviceHandle& handle, uint16_t input, uint16_t dac, uint16_t value) {
  DigitizerData& data = DigitizerOf(handle);
  if (input > kDigitizerBoard.inputs) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument, "SetReference(,%u!,%u,%u)", input, dac, value);
    return 0;
  }
  // Zero must be refused because dac - 1 is the index below.
  if (dac == 0 || dac > data.dacChannels) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument, "SetReference(,%u,%u!,%u)", input, dac, value);
    return 0;
  }
  const StoredSetting stored = StorePerInput(handle, data.references[dac - 1], input, value);
  if (stored.isLive) WriteDac(handle, dac - 1, value);
  return stored.previous;
}

}  // namespace kd
