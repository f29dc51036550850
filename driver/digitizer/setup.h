// Bringing the board's own hardware into a known state, as steps of INITBOARD.
#pragma once

#include <cstdint>

#include "driver/digitizer/digitizer.h"

namespace kd {

// For kBoardDriver.
Status ResetBridge(DeviceHandle& handle, HardwareResources& hardware);
void SetUpSerialBus(DeviceHandle& handle);

struct DigitizerSetupSteps {
  int32_t uncheckedPixelClockMax;  // kHz, for "PixelClock.Max" under DisableChecks
  // The chips beyond the ports, the DAC, LCA 0 and the place-holder. False when memory runs out.
  bool (*createChips)(DeviceHandle& handle);
  double auxClock;  // MHz
  uint16_t clockPort;
  uint16_t inputPort;
  uint16_t controlPort;
  uint16_t statusPort;
  void (*configureLcas)(DeviceHandle& handle);
  void (*chooseDacDefaults)(DigitizerData& data);
  void (*selectDefaults)(DeviceHandle& handle);
};

// Ends early when an LCA cannot be configured. Errors stay in the handle.
void RunDigitizerSetup(DeviceHandle& handle, const DigitizerSetupSteps& steps);

// A bare name is looked for beside the driver first. Error 112 when the LCA stays unconfigured.
void LoadLcaFile(DeviceHandle& handle, int number, ChipObject& lca);

}  // namespace kd
