/*
 * Answers a host's numbered questions about the board, and carries out service actions under the
 * same numbering. GetDeviceInfo tries the common items first, then those that need no chips, and
 * passes the rest to GetHardwareInfo once the chips are known to be set up. The status words are
 * read over the bus at each call, so two items asked one after the other may see different states.
 */
#include "driver/digitizer/device_info.h"

#include "driver/chips/access_rate.h"
#include "driver/chips/i2c.h"
#include "driver/digitizer/lca0.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/device/device_info.h"

namespace kd {
namespace {

// The kernel call items map to consecutive codes from here on: item 30 gives 0x13450201 and item
// 32 gives 0x13450203.
constexpr uint32_t kFirstKernelCode = 0x13450201;

bool IsSignalBit(uint16_t item) {
  return item >= kItemFirstSignalBit && item <= kItemLastSignalBit;
}

bool IsKernelCall(uint16_t item) {
  return item >= kItemFirstKernelCall && item <= kItemLastKernelCall;
}

// Lists what GetHardwareInfo handles. An item added to the switch there has to be admitted here
// too, or GetDeviceInfo turns it away as unknown.
bool IsHardwareItem(uint16_t item) {
  return item == kItemStatus || item == kItemCounter || IsSignalBit(item) ||
         item == kItemCapturing || item == kItemCaptureFinished || IsKernelCall(item) ||
         (item >= kItemReadDevice && item <= kItemStartWaitOff);
}

// Without a tick there is no rate, and no delay: a negative one is what makes INITBOARD measure.
constexpr int32_t kNoDelay = -1;

// The caller supplies the value for a missing answer because 0 can stand for "no rate" but not for
// "no delay", which has to be negative.
int32_t AnswerOrNoTicks(DeviceHandle& handle, std::optional<int32_t> answer, const char* function,
                        int32_t none) {
  if (answer) return *answer;
  ReportNoTicks(handle, function);
  return none;
}

int32_t GetStatus(DeviceHandle& handle, uint16_t sub, uint32_t value) {
  switch (sub) {
    case kSignalStatus: {
      // Hosts look for bit 0 in bit 11.
      const uint16_t word = SportReadWord(handle, kSignalStatusDevice);
      // Bit 11 becomes a copy of bit 0 whatever it held before: 0x0001 gives 0x0801, and 0x0800
      // gives 0.
      return RegisterBits(0, 0x800).Merge(word, Bit(word, 0));
    }
    case kBridgeStatus:
      return ReadCaptureStatus(RegistersOf(handle));
    case kMsvpIdentity:
      // A board may leave this function null, and the item then does not exist for it.
      if (!kDigitizerBoard.readMsvpIdentity) return kNoSuchItem;
      return kDigitizerBoard.readMsvpIdentity(handle, value);
    case kCaptureStatus:
      return SportReadWord(handle, kCaptureStatusDevice);
    default:
      return kNoSuchItem;
  }
}

// Of a frame of one field, the request for the other field stays behind.
bool IsCaptureFinished(DeviceHandle& handle) {
  // Both tests below use this one word, so the capturing bit and the request bits come from the
  // same read.
  const uint16_t status = SportReadWord(handle, kCaptureStatusDevice);
  const uint16_t pending = status & kRequestsPending;
  if (status & kCapturing) return false;
  // With more than one field, no request may be left. With a single field it is enough that the
  // request bits are not all set.
  return DataOf(handle).acquireDef.fieldsPerFrame > 1 ? pending == 0 : pending != kRequestsPending;
}

int32_t ReadDevice(const DeviceHandle& handle, uint8_t device) {
  uint8_t byte = 0;
  // The result -1 cannot be mistaken for a byte, which is 0 to 255. The failure shows only in this
  // result and is not reported to the handle.
  return Failed(kBoardDriver.i2c.readDevice(RegistersOf(handle), device, byte)) ? -1 : byte;
}

int32_t WriteControl(DeviceHandle& handle, ChipField field, uint16_t value) {
  WriteLca0Field(handle, field, value);
  return 0;
}

int32_t GetHardwareInfo(DeviceHandle& handle, uint16_t item, uint16_t sub, uint32_t value) {
  const BoardData& data = DataOf(handle);
  if (IsSignalBit(item)) return Bit(SportReadWord(handle, kSignalStatusDevice), item);
  if (IsKernelCall(item)) {
    return osKernelIoControl(data.osModule, data.interruptId, value, sub,
                             kFirstKernelCode + item - kItemFirstKernelCall);
  }
  switch (item) {
    case kItemStatus:
      return GetStatus(handle, sub, value);
    case kItemCounter:
      return SportReadWord(handle, kCounterDevice);
    case kItemCapturing:
      // The comparison turns the masked bit into a plain 0 or 1.
      return (SportReadWord(handle, kCaptureStatusDevice) & kCapturing) != 0;
    case kItemCaptureFinished:
      return IsCaptureFinished(handle);
    case kItemReadDevice:
      return ReadDevice(handle, HighByte(sub));
    case kItemWriteDevice:
      // A sub of 0x4A12 and a value of 0x34 write 0x34 to sub-address 0x12 of device 0x4A. The
      // host gets the transfer's status as the answer.
      return static_cast<int32_t>(kBoardDriver.i2c.writeRegister(RegistersOf(handle), HighByte(sub),
                                                                 LowByte(sub), LowByte(value)));
    case kItemClearAbortRegister:
      return WriteControl(handle, kAbortRegister, 0);
    case kItemMeasureRate:
      return AnswerOrNoTicks(handle, MeasureRegisterAccessRate(RegistersOf(handle), sub),
                             "MeasureRegisterAccessRate", 0);
    case kItemAdaptRate:
      return AnswerOrNoTicks(handle, AdaptRegisterAccessRate(RegistersOf(handle), sub),
                             "AdaptRegisterAccessRate", kNoDelay);
    case kItemAcquireEnable:
      return WriteControl(handle, kAcquireEnable, sub);
    case kItemSyncPolarity:
      return WriteControl(handle, kSyncPolarityLow, sub);
    case kItemStartWaitOn:
    case kItemStartWaitOff:
      return WriteControl(handle, kStartWait, item == kItemStartWaitOn);
    default:
      return kNoSuchItem;
  }
}

}  // namespace

int32_t GetDeviceInfo(DeviceHandle& handle, uint16_t item, uint16_t sub, uint32_t value) {
  // An empty result means that the common code does not answer this item, and only then do the
  // board's own items get their turn.
  if (const auto common = GetCommonDeviceInfo(handle, kServiceItems, item, sub, value)) {
    return *common;
  }
  if (item == kItemName) return AddressWord(handle.block->deviceName);
  // The two delay items come ahead of the chip check, so a host can use them before the board is
  // set up.
  if (item == kItemGetI2cDelay) return GetFastI2CDelay();
  if (item == kItemSetI2cDelay) {
    // The sub word is taken as signed, so 0xFFFF stores -1, a negative delay that leaves the
    // measuring to INITBOARD.
    StoreFastI2CDelay(static_cast<int16_t>(sub));
    return 0;
  }
  // An unknown item is turned away before Require is asked, so the state of the chips matters only
  // for items that need them. Both cases give the same answer.
  if (!IsHardwareItem(item) || !Require(handle, HasChips, kDeviceInfoCommand)) return kNoSuchItem;
  return GetHardwareInfo(handle, item, sub, value);
}

}  // namespace kd
