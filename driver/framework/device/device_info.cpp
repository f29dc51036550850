#include "driver/framework/device/device_info.h"

#include "driver/framework/base/arithmetic.h"
#include "driver/framework/base/log.h"
#include "driver/framework/base/options.h"
#include "driver/framework/board/board_data.h"
#include "driver/framework/commands/slots.h"

namespace kd {
namespace {

enum Item { kContinuousSnap = 14, kLogFunction = 40 };

enum ServiceItem {
  kDriverOption = 21,
  kClearDriverOptions = 22,
  kEnableInterrupt = 23,
  kInterruptRegister = 24,
  kDisableInterrupt = 25,
  kKernelValue = 32,
  kTickCount = 33,
  kReadRegister = 41,
  kWriteRegister = 42,
};

int32_t GetBridgeInfo(BusInterface& bus, int item, uint16_t sub, uint32_t value) {
  const RegisterObject& registers = *bus.registerObject;
  if (item == kInterruptRegister) return ReadRegister(registers, OffsetOf(Register::INTR));
  if (item == kReadRegister) return ReadRegister(registers, sub);
  if (item == kWriteRegister) return static_cast<int32_t>(WriteRegister(registers, sub, value));
  if (item == kEnableInterrupt) EnableBoardIntr(bus, sub);
  if (item == kDisableInterrupt) DisableBoardIntr(bus);
  return 0;
}

}  // namespace

std::optional<int32_t> GetCommonDeviceInfo(DeviceHandle& handle, uint16_t serviceBase,
                                           uint16_t item, uint16_t sub, uint32_t value) {
  if (item == kContinuousSnap) return HasBoardData(handle) && DataOf(handle).continuousSnap;
  if (item == kLogFunction) return AddressWord(&LogPrint);

  switch (item - serviceBase) {
    case kDriverOption:
      return GetDriverOption(sub);
    case kClearDriverOptions:
      return GetDriverOption(-1);
    case kKernelValue:
      return osQueryValue();
    case kTickCount:
      return osGetTickCount();
    case kEnableInterrupt:
    case kInterruptRegister:
    case kDisableInterrupt:
    case kReadRegister:
    case kWriteRegister:
      if (!Require(handle, HasHardware, kDeviceInfoCommand)) return kNoSuchItem;
      return GetBridgeInfo(*HardwareOf(handle).busInterface, item - serviceBase, sub, value);
    default:
      return std::nullopt;
  }
}

}  // namespace kd
