/*
 * Finds a pause for the fast I2C transfers that keeps register writes under a given rate. One
 * function times writes to I2C_CTRL1 at a given delay; the other calls it again with a growing
 * delay until the rate falls under the limit or the tries run out. The delay is returned, not
 * stored here.
 */
#include "driver/chips/access_rate.h"

#include "driver/chips/i2c.h"
#include "driver/framework/base/errors.h"
#include "driver/framework/base/log.h"
#include "driver/framework/base/timing.h"

namespace kd {

std::optional<int32_t> MeasureRegisterAccessRate(const RegisterObject& registers, uint16_t delay) {
  constexpr uint32_t kMilliseconds = 100;
  constexpr int kWritesPerRound = 5000;
  // No bridge takes this many rounds within one tick, however coarse the tick.
  constexpr int kRoundsPerTick = 1000;
  constexpr uint32_t kData = MaskOf(Field::I2C_SETSDA);

  RegisterAddress control = AddressOf(GetRegisterBase(registers), Register::I2C_CTRL1);
  const uint32_t saved = ReadRegister32(control);
  // Only the data bit changes between the timed writes; the clock bit keeps its saved level.
  const uint32_t dataLow = (saved & ~kData) | MaskOf(Field::I2C_SETBYPASS);

  uint32_t writes = 0;
  uint32_t elapsed = 0;
  int roundsInTick = 0;
  const uint32_t start = WaitTimerTick();
  while (elapsed < kMilliseconds && roundsInTick < kRoundsPerTick) {
    for (int i = 0; i < kWritesPerRound; ++i) {
      SpinDelay(delay);
      ReadThenWriteRegister32(control, i % 2 == 0 ? dataLow : dataLow | kData);
    }
    writes += kWritesPerRound;
    const uint32_t now = TicksSince(start);
    // Counts rounds in a row without a new tick, so a stopped timer ends the loop instead of
    // hanging it.
    roundsInTick = now == elapsed ? roundsInTick + 1 : 0;
    elapsed = now;
  }
  WriteRegister32(control, saved);
  // Past this line `elapsed` is at least 100, so the division is never by zero.
  if (elapsed < kMilliseconds) return std::nullopt;
  return static_cast<int32_t>(writes / elapsed);
}

std::optional<int32_t> AdaptRegisterAccessRate(const RegisterObject& registers, uint16_t limit) {
  constexpr uint16_t kLowestLimit = 100;
  constexpr uint16_t kDefaultLimit = 2000;
  constexpr int kMaxTries = 20;
  if (limit < kLowestLimit) limit = kDefaultLimit;

  int32_t delay = 0;
  for (int tries = 0;; ++tries) {
    const std::optional<int32_t> rate = MeasureRegisterAccessRate(registers, delay);
    if (!rate) return std::nullopt;
    if (*rate < limit) break;
    if (tries > kMaxTries) {
      LogPrint("= AdaptRegisterAccessRate: too many tries\n");
      break;
    }
    // Grows by about a third: 0, 1, 2, 3, 5, 7, 10. The added 1 gets it off zero. The last
    // possible try runs with 871, which still fits the uint16_t parameter.
    delay += delay / 3 + 1;
  }
  LogPrint("register access delay = %d\n", delay);
  return delay;
}

void ReportNoTicks(DeviceHandle& handle, const char* function) {
  SetErrorFmt(handle, ErrorCode::Hardware, "%s - no timer ticks", function);
}

}  // namespace kd
