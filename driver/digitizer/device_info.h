// GETDEVICEINFO of the boards with an acquisition LCA.
#pragma once

#include <cstdint>

#include "tessara.h"

namespace kd {

enum DeviceInfoItem : uint16_t {
  kItemName = 1,
  kItemStatus = 2,
  kItemCounter = 3,
  kItemFirstSignalBit = 6,  // each of these items is the signal status bit of its own number
  kItemLastSignalBit = 10,
  kItemCapturing = 11,
  kItemCaptureFinished = 12,
  kItemFirstKernelCall = 30,
  kItemLastKernelCall = 32,
  kServiceItems = 200,
  kItemReadDevice = 243,
  kItemWriteDevice = 244,
  kItemClearAbortRegister = 245,
  kItemGetI2cDelay = 246,
  kItemSetI2cDelay = 247,
  kItemMeasureRate = 248,
  kItemAdaptRate = 249,
  kItemAcquireEnable = 250,
  kItemSyncPolarity = 251,
  kItemStartWaitOn = 252,
  kItemStartWaitOff = 253,
};

// The sub-items of kItemStatus.
enum StatusItem : uint16_t { kSignalStatus, kBridgeStatus, kMsvpIdentity, kCaptureStatus };

// -1 for an item that does not exist.
int32_t GetDeviceInfo(DeviceHandle& handle, uint16_t item, uint16_t sub, uint32_t value);

}  // namespace kd
