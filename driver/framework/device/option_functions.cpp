#include "driver/framework/device/option_functions.h"

#include "driver/framework/base/arithmetic.h"
#include "driver/framework/base/log.h"
#include "driver/framework/base/options.h"
#include "driver/framework/board/board_driver.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/commands/user_functions.h"
#include "driver/framework/device/board_selection.h"

namespace kd {
namespace {

void DisplaySize(DeviceHandle& /*handle*/, uint32_t kilobytes) {
  driverOptions.displayBytes = kilobytes * 1024;
}

void ForceBpp(DeviceHandle& /*handle*/, int32_t bitsPerPixel) {
  driverOptions.forcedBitsPerPixel = bitsPerPixel;
}

void SetFastI2CDelay(DeviceHandle& /*handle*/, int32_t delay) {
  kBoardDriver.setFastI2CDelay(delay);
}

void LogPCILatency(DeviceHandle& /*handle*/, uint16_t bus, uint16_t slot) {
  LogPrint("LogPCILatency(%u,%u) = %d\n", bus, slot, PciReadConfigByte({bus, slot}, kPciLatency));
}

void DisableChecks(DeviceHandle& /*handle*/, uint32_t bits) {
  LogPrint("= DisableChecks($%04x)\n", bits);
  driverOptions.disabledChecks = bits;
}

void BoardRevision(DeviceHandle& handle, double revision) {
  if (Require(handle, HasBoardData, "BoardRevision")) DataOf(handle).boardRevisionOption = revision;
}

}  // namespace

void SetPCILatency(DeviceHandle& handle, int16_t bus, int16_t slot, int32_t latency) {
  PciLocation at{static_cast<uint16_t>(bus), static_cast<uint16_t>(slot)};
  if (bus < 0 || slot < 0) {
    if (!HasHardware(handle)) {
      LogPrint("SetPCILatency * undefined PCI device\n");
      return;
    }
    at = HardwareOf(handle).busInterface->location;
  }
  const uint8_t old = PciWriteConfigByte(at, kPciLatency, LowByte(latency));
  LogPrint("SetPCILatency(%u,%u,%d), old latency = %d\n", at.bus, at.slot, latency, old);
}

void RegisterOptionFunctions() {
  AddOwnUserFunction("DisplaySize", AsUserFunction<DisplaySize>());
  AddOwnUserFunction("ForceBpp", AsUserFunction<ForceBpp>());
  if (kBoardDriver.setFastI2CDelay) {
    AddOwnUserFunction("SetFastI2CDelay", AsUserFunction<SetFastI2CDelay>());
  }
  AddOwnUserFunction("SetPCILatency", AsUserFunction<SetPCILatency>());
  AddOwnUserFunction("LogPCILatency", AsUserFunction<LogPCILatency>());
  AddOwnUserFunction("DisableChecks", AsUserFunction<DisableChecks>());
  AddOwnUserFunction("BoardRevision @F", AsUserFunction<BoardRevision>());
  AddOwnUserFunction("SELBOARD @L", AsUserFunction<SelBoard>());
}

}  // namespace kd
