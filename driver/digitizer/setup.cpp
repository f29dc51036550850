/*
 * Takes the board from a reset bridge to defaults that are ready for capture. ResetBridge and
 * SetUpSerialBus prepare the registers and the bus that the chips are reached through.
 * RunDigitizerSetup then creates the chips, presets the ports, configures the LCAs and loads the
 * defaults, calling the functions in DigitizerSetupSteps for what differs between boards. Failures
 * collect in the handle, and a pending error ends the setup before any default is loaded.
 */
#include "driver/digitizer/setup.h"

#include <cstring>

#include "driver/chips/access_rate.h"
#include "driver/chips/i2c.h"
#include "driver/chips/lca_loader.h"
#include "driver/chips/spio.h"
#include "driver/chips/tlc_dac.h"
#include "driver/digitizer/lca0.h"
#include "driver/digitizer/levels.h"
#include "driver/digitizer/pixel_clock.h"
#include "driver/framework/base/file.h"
#include "driver/framework/base/log.h"
#include "driver/framework/base/options.h"
#include "driver/framework/device/board_params.h"

namespace kd {
namespace {

constexpr uint8_t kDacAddress = 0x20;

// The chain stops at the first chip that cannot be created. LCA 0 comes last because it is given
// raw pointers to the status and control ports, which must exist by then.
bool CreateCommonChips(DeviceHandle& handle) {
  auto& chips = DigitizerOf(handle).chips;
  const auto place = [](Chip& entry, Chip chip) {
    entry = std::move(chip);
    return entry != nullptr;
  };
  const auto port = [&](Port which) -> Chip& { return PortChip(handle, which); };
  // The revision's DAC defaults are chosen later, so even a board with four channels gets this.
  return place(chips[kDacChip], CreateTlcDacChip(kDacAddress, TlcDacType::Tlc5628)) &&
         place(port(Port::Input), CreateSpioChip(kInputPortAddress, SpioDirection::Write)) &&
         place(port(Port::Clock), CreateSpioChip(kClockPortAddress, SpioDirection::Write)) &&
         place(port(Port::Control), CreateSpioChip(kControlPortAddress, SpioDirection::Write)) &&
         place(port(Port::Status), CreateSpioChip(kStatusPortAddress, SpioDirection::Read)) &&
         place(chips[kDummyChip], CreateDummyChip()) &&
         place(chips[kDigitizerBoard.lca0Chip],
               CreateLcaChip(kLca0Wiring, port(Port::Status).get(), port(Port::Control).get()));
}

void WakeChips(DeviceHandle& handle, const DigitizerSetupSteps& steps) {
  for (const Chip& chip : DigitizerOf(handle).chips) {
    if (chip) ProbeChip(handle, *chip);
  }
  // Loading the PLL drives two pins of the clock port, so this precedes the preset of that port,
  // which decides their final state.
  SetAuxClock(handle, steps.auxClock);
  SpioSetValue(handle, *PortChip(handle, Port::Clock), steps.clockPort);
  SpioSetValue(handle, *PortChip(handle, Port::Input), steps.inputPort);
  SpioSetValue(handle, *PortChip(handle, Port::Control), steps.controlPort);
  SpioSetValue(handle, *PortChip(handle, Port::Status), steps.statusPort);
}

void LoadDefaults(DeviceHandle& handle) {
  DigitizerData& data = DigitizerOf(handle);
  // Writes 0x820: trigger off and timing running, with acquisition disabled and no field
  // requested.
  WriteLca0Field(handle, kWholeControl, kTriggerOff.mask | kTimingRuns.mask);
  for (uint16_t channel = 0; channel < data.dacChannels; ++channel) {
    WriteDac(handle, channel, data.dacDefaults[channel]);
  }
  WriteLca0Field(handle, kSpareRegister, 0);
  WriteLca0Field(handle, kTriggerRegister, 0);

  data.spreadWindow = false;
  handle.block->currentInput = kNotChosen;
  // SelectChromaFilter returns early when the filter equals the stored one, so a stale number here
  // could leave the port unwritten.
  data.chromaFilter = kNotChosen;
  data.videoMode = {};
  // The last snap mode is shared by all boards, so without this flag a first snap in the same mode
  // would skip arming the DMA.
  data.windowChanged = true;
}

// A name with a colon, or one starting with a backslash or a dot, is used as it stands. Anything
// else, even with a directory inside, is tried beside the module and then copied unchanged.
void FindLcaFile(std::span<char> path, const char* name) {
  if (!std::strchr(name, ':') && name[0] != '\\' && name[0] != '.') {
    platform::ModuleFilePath(path, name);
    if (FileExists(path.data())) return;
    LogPrint("  *** lca file '%s' not found, try pure name\n", path.data());
  }
  CopyText(path, name);
}

}  // namespace

// Works from `hardware` alone and leaves the PRST bit clear; SetUpSerialBus sets it.
Status ResetBridge(DeviceHandle& /*handle*/, HardwareResources& hardware) {
  const RegisterObject& registers = hardware.Registers();
  ResetBridgeRegisters(registers);
  ResetCaptureEngine(registers);
  InitBridgeRegisters(registers);
  ClearPrstBit(registers);
  return Status::Ok;
}

void SetUpSerialBus(DeviceHandle& handle) {
  const RegisterObject& registers = RegistersOf(handle);
  // A negative delay means that none has been stored yet. The measured one is kept, so later calls
  // skip the measurement. If measuring fails, the PRST bit and the fast mode stay untouched.
  if (GetFastI2CDelay() < 0) {
    const std::optional<int32_t> delay = AdaptRegisterAccessRate(registers, 0);
    if (!delay) return ReportNoTicks(handle, "AdaptRegisterAccessRate");
    StoreFastI2CDelay(*delay);
  }
  SetPrstBit(registers);
  SetSportFastMode();
}

// `number` only picks the file name and labels the log. `lca` must really be an LcaChipData,
// because the casts are not checked.
void LoadLcaFile(DeviceHandle& handle, int number, ChipObject& lca) {
  char path[platform::kMaxPath];
  FindLcaFile(path, DigitizerOf(handle).lcaFileNames[number]);
  LogPrint("Load LCA[%d] : %s\n", number, path);
  ReadLcaFile(handle, static_cast<LcaChipData&>(lca), path);
  const LcaStatus status = lca_load(handle, static_cast<LcaChipData&>(lca));
  if (status == LcaStatus::Ok) return;
  // Keeps an error that is already in the handle; the log still gets the load status.
  SetErrorIfNone(handle, ErrorCode::LcaLoad, LcaStatusText(status));
  LogPrint("  lca_load result: (%d)  %s\n", static_cast<int>(status), LcaStatusText(status));
}

void RunDigitizerSetup(DeviceHandle& handle, const DigitizerSetupSteps& steps) {
  DigitizerData& data = DigitizerOf(handle);
  LogPrint("\n****** Digitizer Setup ******\n");
  if (!PixelClockChecked()) {
    LogPrint("* No check for PixelClock !\n");
    SetBoardParam("PixelClock", "Max", 0, steps.uncheckedPixelClockMax);
  }

  data.chipsComplete = CreateCommonChips(handle) && steps.createChips(handle);
  if (data.chipsComplete) {
    WakeChips(handle, steps);
    steps.configureLcas(handle);
  } else {
    SetErrorIfNone(handle, ErrorCode::OutOfMemory);
  }
  // Catches errors from any step so far, including those that configureLcas can report only
  // through the handle.
  if (PendingError(handle)) {
    LogPrint("\nDigitizer is not initialized.\n\n");
    return;
  }

  // Has to precede LoadDefaults, which writes dacDefaults to the DAC.
  steps.chooseDacDefaults(data);
  LogPrint("  load lca OK\n");
  LoadDefaults(handle);
  steps.selectDefaults(handle);
  // Comes last, when the control register and the defaults are in place.
  EnableCaptureDma(*data.hardware->busInterface);
  LogPrint("\nDigitizer is initialized.\n\n");
}

}  // namespace kd
