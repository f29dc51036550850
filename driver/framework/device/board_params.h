// The table that describes a board model's adjustable quantities. There is one for each driver
// library, so a change is seen through every board.
#pragma once

#include <cstdint>
#include <span>

#include "tessara.h"

namespace kd {

constexpr BoardParam ValueParam(const char* key, int32_t value) {
  return {key, KD_PARAM_VALUE, 0, {.value = value}};
}

constexpr BoardParam ArrayParam(const char* key, std::span<int32_t> elements) {
  return {
      key, KD_PARAM_ARRAY, static_cast<int16_t>(elements.size()), {.elements = elements.data()}};
}

constexpr BoardParam FunctionParam(const char* key, KdParamFunction function = nullptr) {
  return {key, KD_PARAM_FUNCTION, 0, {.function = function}};
}

// A host may walk the table itself, up to this entry.
constexpr BoardParam kEndOfParams{};

// Function entries. Each forwards to a command; frequencies are in kHz.
int32_t InputMinMaxParam(DeviceHandle* handle, int32_t value);
int32_t SyncInputMinMaxParam(DeviceHandle* handle, int32_t value);
int32_t ClockDelayMinMaxParam(DeviceHandle* handle, int32_t value);
int32_t GainRangeParam(DeviceHandle* handle, int32_t value);
int32_t OffsetRangeParam(DeviceHandle* handle, int32_t value);
int32_t PixelClockRangeParam(DeviceHandle* handle, int32_t value);
int32_t LowPassTableParam(DeviceHandle* handle, int32_t value);

// Without a name, `index` is the number of the entry; with one, that of an array's element.
void SetBoardParam(const char* name, const char* subName, uint16_t index, int32_t value);
int32_t GetBoardParam(DeviceHandle* handle, const char* name, const char* subName, uint16_t index,
                      void* destination);

}  // namespace kd
