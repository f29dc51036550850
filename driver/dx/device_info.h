// GETDEVICEINFO of the DX board.
#pragma once

#include <cstdint>

#include "tessara.h"

namespace kd {

enum DeviceInfoItemDx : uint16_t {
  kItemBoardCode = 1,
  kItemStatus = 2,  // sub-item 0: the decoder's; any other: the bridge's
  kItemField = 10,
  kItemCaptureBits = 11,
  kItemRegisterObject = 20,
  kServiceItems = 100,
};

// -1 for an item that does not exist.
int32_t GetDeviceInfoDx(DeviceHandle& handle, uint16_t item, uint16_t sub, uint32_t value);

}  // namespace kd
