// The GETDEVICEINFO items that every board has.
#pragma once

#include <cstdint>
#include <optional>

#include "tessara.h"

namespace kd {

constexpr int32_t kNoSuchItem = -1;

inline constexpr const char* kDeviceInfoCommand = "GetDeviceInfo";

// The service items have the same last two digits on every board; `serviceBase` is the hundred
// that they lie in. Nothing for an item that is not among them.
std::optional<int32_t> GetCommonDeviceInfo(DeviceHandle& handle, uint16_t serviceBase,
                                           uint16_t item, uint16_t sub, uint32_t value);

}  // namespace kd
