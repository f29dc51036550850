/*
 * Takes the board from a bridge reset to its first color mode and acquire definition. The decoder
 * and DAC objects are created into the handle's DX data, and the initial modes go through the
 * handle's command slots.
 */
#include "driver/dx/setup.h"

#include "driver/framework/base/timing.h"
#include "driver/framework/board/board_driver.h"
#include "driver/framework/commands/slots.h"

namespace kd {
namespace {

// The bridge's video reset line also resets the decoder, so it is pulsed on its own.
void ResetBridgeRegistersDx(const RegisterObject& registers) {
  constexpr uint32_t kRunning = kCaptureRange | kCaptureFifo | kCaptureVideoOn;
  StopBridge(registers, kRunning);
  DelayMilliseconds(kVideoResetMilliseconds);
  // Equals kRunning without kCaptureFifo, held for one delay before the defaults are loaded with
  // the full kRunning.
  WriteField(registers, Field::CAPTURE, kCaptureRange | kCaptureVideoOn);
  DelayMilliseconds(kVideoResetMilliseconds);
  LoadBridgeDefaults(registers, kRunning);
}

// A failure is of no account here: DmsdInit writes the same registers again.
void DecoderPowerSequenceDx(const RegisterObject& registers, DmsdHandle* decoder) {
  if (decoder) {
    DmsdSetDefaultModes(*decoder);
  } else {
    WriteField(registers, Field::CAPTURE, kCaptureRange | kCaptureVideoOn);
  }
  DelayMilliseconds(kVideoResetMilliseconds);
  WriteField(registers, Field::CAPTURE, kCaptureReady);
}

}  // namespace

Status CreateHardwareResourcesDx(DeviceHandle& handle, HardwareResources& hardware) {
  RegisterObject& registers = hardware.Registers();
  HardwareResourcesDx& chips = DxOf(handle).chips;
  ResetBridgeRegistersDx(registers);
  Status status = CreateDmsd(chips.dmsd, registers);
  DecoderPowerSequenceDx(registers, chips.dmsd.get());
  if (chips.dmsd) status = CreateOctalDac(chips.octalDac, registers);
  InitBridgeRegisters(registers);
  // Both list entries are evaluated before FirstFailure looks at them, so DmsdInit runs even after
  // the DAC failed, and the DAC's status is then the one returned. Without a decoder, the result
  // is CreateDmsd's status.
  return chips.dmsd ? FirstFailure({status, DmsdInit(*chips.dmsd)}) : status;
}

const char* IdentifyDx(DeviceHandle& handle) {
  // Any error still pending on the handle withholds the name.
  return PendingError(handle) ? nullptr : kBoardDriver.deviceName;
}

void SetInitialModesDx(DeviceHandle& handle) {
  CallSlot<Slot::SelColorMode>(handle, 0);
  CallSlot<Slot::SetAcquireDef>(handle, nullptr);
}

}  // namespace kd
