/*
 * Answers the framework's common items first, then the board code, and last the items that read
 * the decoder or the bridge and therefore need the hardware.
 */
#include "driver/dx/device_info.h"

#include "driver/dx/dx.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/device/device_info.h"

namespace kd {

int32_t GetDeviceInfoDx(DeviceHandle& handle, uint16_t item, uint16_t sub, uint32_t value) {
  if (const auto common = GetCommonDeviceInfo(handle, kServiceItems, item, sub, value)) {
    return *common;
  }
  if (item == kItemBoardCode) return AddressWord("PCIDX");
  const bool known = item == kItemStatus || item == kItemField || item == kItemCaptureBits ||
                     item == kItemRegisterObject;
  // An unknown item leaves before the hardware is asked for. The test also guards the switch,
  // whose default case would otherwise return the register object's address for any number.
  if (!known || !Require(handle, HasHardware, kDeviceInfoCommand)) return kNoSuchItem;

  const RegisterObject& registers = RegistersOf(handle);
  switch (item) {
    case kItemStatus:
      return sub == 0 ? DmsdReadStatus(DmsdOf(handle), kBothStatusBytes)
                      : ReadCaptureStatus(registers);
    case kItemField:
      return (DmsdReadStatus(DmsdOf(handle), kFirstStatus) & dmsd::kStatusField) != 0;
    case kItemCaptureBits:
      return ReadCaptureStatus(registers) & MaskOf(Field::CAP_ANY);
    default:
      return AddressWord(&registers);
  }
}

}  // namespace kd
