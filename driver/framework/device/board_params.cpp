#include "driver/framework/device/board_params.h"

#include <cstring>

#include "driver/framework/base/arithmetic.h"
#include "driver/framework/board/board_driver.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/device/per_input.h"

namespace kd {
namespace {

bool IsGiven(const char* text) { return text && *text; }

BoardParam* ParamAt(uint16_t index) {
  const std::span<BoardParam> params = kBoardDriver.params;
  return index < params.size() && params[index].name ? &params[index] : nullptr;
}

BoardParam* FindBoardParam(const char* name, const char* subName) {
  char key[64];
  FormatText(key, "%s%s%s", name, IsGiven(subName) ? "." : "", subName ? subName : "");
  for (BoardParam& param : kBoardDriver.params) {
    if (param.name && EqualsNoCase(param.name, key)) return &param;
  }
  return nullptr;
}

// The host's buffer has no stated size, so nothing but the text is written.
int32_t Describe(const BoardParam& param, char* destination) {
  char text[KD_LINE_SIZE];
  if (param.type == KD_PARAM_VALUE) {
    FormatText(text, "%s=%ld", param.name, long{param.data.value});
  } else if (param.type == KD_PARAM_ARRAY) {
    FormatText(text, "%s[%d]=%ld..%ld", param.name, param.count, long{param.data.elements[0]},
               long{param.data.elements[param.count - 1]});
  } else if (param.data.function) {
    FormatText(text, "%s=%p()", param.name, reinterpret_cast<void*>(param.data.function));
  } else {
    CopyText(text, param.name);
  }
  if (destination) std::memcpy(destination, text, std::strlen(text) + 1);
  return 1;
}

template <Slot slot>
int32_t ForwardKilohertz(DeviceHandle& handle, int32_t kilohertz) {
  return TruncateToInt(CallSlot<slot>(handle, static_cast<uint32_t>(kilohertz) * 0.001) * 1000);
}

}  // namespace

int32_t InputMinMaxParam(DeviceHandle* handle, int32_t value) {
  return CallSlot<Slot::SelInput>(*handle, value);
}

int32_t SyncInputMinMaxParam(DeviceHandle* handle, int32_t value) {
  return CallSlot<Slot::SelSyncInput>(*handle, value);
}

int32_t ClockDelayMinMaxParam(DeviceHandle* handle, int32_t value) {
  return CallSlot<Slot::SetClockDelay>(*handle, value);
}

int32_t GainRangeParam(DeviceHandle* handle, int32_t value) {
  return CallSlot<Slot::SetGain>(*handle, kAllInputs, value);
}

int32_t OffsetRangeParam(DeviceHandle* handle, int32_t value) {
  return CallSlot<Slot::SetOffset>(*handle, kAllInputs, value);
}

int32_t PixelClockRangeParam(DeviceHandle* handle, int32_t value) {
  return ForwardKilohertz<Slot::SetPixelFreq>(*handle, value);
}

int32_t LowPassTableParam(DeviceHandle* handle, int32_t value) {
  return ForwardKilohertz<Slot::SetLowPassFreq>(*handle, value);
}

void SetBoardParam(const char* name, const char* subName, uint16_t index, int32_t value) {
  BoardParam* param = IsGiven(name) ? FindBoardParam(name, subName) : ParamAt(index);
  if (!param) return;
  if (!IsGiven(name) || param->type != KD_PARAM_ARRAY || index == KD_PARAM_ENTRY) {
    param->data.value = value;
  } else if (index < param->count) {
    param->data.elements[index] = value;
  }
}

int32_t GetBoardParam(DeviceHandle* /*handle*/, const char* name, const char* subName,
                      uint16_t index, void* destination) {
  const BoardParam* param = IsGiven(name) ? FindBoardParam(name, subName) : ParamAt(index);
  if (!param) return 0;
  if (!IsGiven(name)) return Describe(*param, static_cast<char*>(destination));
  if (index == KD_PARAM_ENTRY) return AddressWord(param);

  const bool isArray = param->type == KD_PARAM_ARRAY;
  if (isArray && index >= param->count) return 0;
  const int32_t value = isArray ? param->data.elements[index] : param->data.value;
  if (destination) std::memcpy(destination, &value, sizeof value);
  return 1;
}

}  // namespace kd
