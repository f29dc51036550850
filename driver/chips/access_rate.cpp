#include "driver/chips/access_rate.h"

#include "driver/chips/i2c.h"
#include "driver/framework/base/log.h"
#include "driver/framework/base/timing.h"

namespace kd {

int32_t MeasureRegisterAccessRate(const RegisterObject& registers, uint16_t delay) {
  constexpr uint32_t kMilliseconds = 100;
  constexpr int kWritesPerRound = 5000;
  constexpr uint32_t kData = MaskOf(Field::I2C_SETSDA);

  RegisterAddress control = AddressOf(GetRegisterBase(registers), Register::I2C_CTRL1);
  const uint32_t saved = ReadRegister32(control);
  const uint32_t dataLow = (saved & ~kData) | MaskOf(Field::I2C_SETBYPASS);

  uint32_t writes = 0;
  uint32_t elapsed = 0;
  const uint32_t start = WaitTimerTick();
  while (elapsed < kMilliseconds) {
    for (int i = 0; i < kWritesPerRound; ++i) {
      SpinDelay(delay);
      ReadRegister32(control);
      WriteRegister32(control, i % 2 == 0 ? dataLow : dataLow | kData);
    }
    writes += kWritesPerRound;
    elapsed = TicksSince(start);
  }
  WriteRegister32(control, saved);
  return static_cast<int32_t>(writes / elapsed);
}

int32_t AdaptRegisterAccessRate(const RegisterObject& registers, uint16_t limit) {
  constexpr uint16_t kLowestLimit = 100;
  constexpr uint16_t kDefaultLimit = 2000;
  constexpr int kMaxTries = 20;
  if (limit < kLowestLimit) limit = kDefaultLimit;

  int32_t delay = 0;
  for (int tries = 0; MeasureRegisterAccessRate(registers, delay) >= limit; ++tries) {
    if (tries > kMaxTries) {
      LogPrint("= AdaptRegisterAccessRate: too many tries\n");
      break;
    }
    delay += delay / 3 + 1;
  }
  LogPrint("register access delay = %d\n", delay);
  return delay;
}

}  // namespace kd
