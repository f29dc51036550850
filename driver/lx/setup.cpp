/*
 * Works out which LX variant is present and brings its digitizer to a default state. IdentifyLx
 * must come first, because it stores the board code and channel counts that later steps use.
 * DigitizerSetupLx gives the shared setup its port words and callbacks, which create the table
 * chips, load the LCA, choose DAC levels and select defaults through the command slots.
 * ConfigureLca can still turn a variable-scan board into a plain one.
 */
#include "driver/lx/setup.h"

#include "driver/chips/i2c.h"
#include "driver/digitizer/lca0.h"
#include "driver/digitizer/setup.h"
#include "driver/digitizer/signals.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/framework/base/log.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/device/board_params.h"
#include "driver/framework/device/per_input.h"
#include "driver/lx/front_end.h"
#include "driver/lx/input_luts.h"
#include "driver/lx/signal_variant.h"

namespace kd {
namespace {

constexpr const char* kVariableScanName = "TessrLXvs";

// The first revisions with eight DAC channels and a variable-scan status, and with today's levels.
constexpr double kRevision2 = 1.999;
// Like kRevision2, this lies just under the round number, so a revision that converts to slightly
// less than 1.4 still counts as 1.4.
constexpr double kRevision14 = 1.399;

void CheckBoardCodeLx(LxData& data, LxBoardCode code) {
  if (code == LxBoardCode::VariableScan) {
    LogPrint("- variable scan option installed\n");
    // Each row keeps the bits it has in the board's table and gains one: 4 becomes 6, 6 becomes
    // 0xE and 0x106 becomes 0x186.
    SetBoardParam("Video", "Signal", 0, 0x6);
    SetBoardParam("Video", "Format", 0, 0xE);
    SetBoardParam("Video", "Mode", 0, 0x186);
  }
  const bool lxA = code == LxBoardCode::LxA;
  data.boardCode = code;
  // lutChannels limits the loops over the table chips, so on the LX-A the second chip is never
  // loaded.
  data.signalVariant = data.lutChannels = lxA ? 1 : 2;
  LogPrint(lxA ? "Board = PCIlx-A\n" : "Board = PCIlx\n");
}

// On the newer LX-A, bit 11 of the input port comes back as bit 7 of the status port. There are no
// chip objects yet.
bool TestVersionBit(DeviceHandle& handle) {
  constexpr unsigned kVersionBitOut = 11;
  constexpr unsigned kVersionBitIn = 7;
  const RegisterObject& registers = RegistersOf(handle);
  // Both levels are tried, because a line that is stuck would still match one of them. The high
  // level sends 0x0800, so the bytes are 0x08 and 0x00.
  for (const bool level : {false, true}) {
    const uint16_t inputWord = level << kVersionBitOut;
    const uint32_t frame = I2cFrame(kInputPortAddress, HighByte(inputWord), LowByte(inputWord));
    uint8_t statusBits = 0;
    Status status = I2cWriteFrame(registers, frame);
    if (!Failed(status)) status = I2cReadFrame(registers, kStatusPortAddress, statusBits);
    ReportFailure(handle, status, "Version Bit r/w");
    if (Failed(status) || Bit(statusBits, kVersionBitIn) != level) return false;
  }
  return true;
}

void AssumeLxA(DeviceHandle& handle) {
  LxData& data = LxOf(handle);
  LogPrint("E2PROM not detected, board is LXa\n");
  CopyText(data.boardRecord.serialNumber, "0");
  CopyText(data.boardRecord.boardType, "TessrLXa");
  CopyText(data.boardRecord.revision, TestVersionBit(handle) ? "2.0" : "0.0");
  CheckBoardCodeLx(data, LxBoardCode::LxA);
  // Clearing comes last, so that it removes both the error that led here and one that the version
  // test may have recorded.
  ClearError(handle);
}

// The Sport addresses of the two table chips.
struct IlutAddresses {
  uint8_t read;
  uint8_t write;
};
constexpr IlutAddresses kIlutAddresses[kIlutChips] = {{0x0D, 0x0C}, {0x0F, 0x0E}};

bool CreateDigitizerChipsLx(DeviceHandle& handle) {
  auto& chips = LxOf(handle).chips;
  bool complete = true;
  for (size_t i = 0; i < kIlutChips; ++i) {
    Chip& chip = chips[kFirstIlutChip + i];
    chip = CreateIlutChip(kIlutAddresses[i].read, kIlutAddresses[i].write);
    // The loop goes on after a failure, so both places are filled or null, and the result tells
    // whether the set is complete.
    complete = complete && chip != nullptr;
  }
  return complete;
}

void ConfigureLca(DeviceHandle& handle) {
  LxData& data = LxOf(handle);
  // Until the digital I/O is set up, its input says whether the option is really fitted.
  if (data.boardCode == LxBoardCode::VariableScan && data.boardRevision >= kRevision2) {
    const uint16_t fitted = ReadPort(handle, kDigitalInput);
    LogPrint("VS-Status: %d\n", fitted);
    if (!fitted) CheckBoardCodeLx(data, LxBoardCode::Plain);
  }
  // This has to stay behind the status read above, which is valid only before the digital I/O is
  // set up.
  if (!IsLxA(handle)) InitDigIOLx(handle, 0);
  LoadLcaFile(handle, 0, Lca0Of(handle));
}

void ChooseDacDefaults(DigitizerData& data) {
  // The two tests add up: revision 1.3 gets four channels and the older levels, while 1.5 gets
  // four channels but keeps the levels from LxData.
  if (data.boardRevision < kRevision2) data.dacChannels = 4;
  if (data.boardRevision < kRevision14) data.dacDefaults = {143, 0, 127, 163};
}

void SelectDefaults(DeviceHandle& handle) {
  // Kind 2 stands for filter 0 and an open type 2 bit, that is, a 0 in the port. The stored kinds
  // are set first, because a video mode may change the coupling.
  LxOf(handle).couplingKinds = {kCouplingKind2, kCouplingKind2};
  CallSlot<Slot::SelInput>(handle, 0);
  CallSlot<Slot::SelInputClk>(handle, 0);
  CallSlot<Slot::SelVideoMode>(handle, 0);
  CallSlot<Slot::SetGain>(handle, kAllInputs, 1);
  CallSlot<Slot::SelExtTrig>(handle, 0);
  ApplySignalVariant(handle);
  CallSlot<Slot::SetPixelFreq>(handle, 14.75);
  // Table 0 gets values equal to its indexes, 0 to 255, on all the board's channels, since
  // selector 0 names no channel.
  CallSlot<Slot::WriteLUTLin>(handle, 0);
  CallSlot<Slot::SelInputLUT>(handle, 0);
  ApplyColourModeLx(handle);
}

}  // namespace

const char* IdentifyLx(DeviceHandle& handle) {
  // A pending error at this point is taken as a missing EEPROM, which marks the LX-A.
  if (PendingError(handle)) {
    AssumeLxA(handle);
    return nullptr;
  }
  LxData& data = LxOf(handle);
  // The board type in the record decides, whatever its case; any other name counts as a plain
  // board.
  const bool variableScan =
      EqualsNoCase(FieldText(data.boardRecord.boardType).Get(), kVariableScanName);
  CheckBoardCodeLx(data, variableScan ? LxBoardCode::VariableScan : LxBoardCode::Plain);
  return variableScan ? kVariableScanName : kBoardDriver.deviceName;
}

void DigitizerSetupLx(DeviceHandle& handle) {
  RunDigitizerSetup(handle, {.uncheckedPixelClockMax = 80000,
                             .createChips = CreateDigitizerChipsLx,
                             .auxClock = 40.0,
                             .clockPort = 0x3FFF,
                             .inputPort = 0x3CFF,
                             .controlPort = 0x337F,
                             .statusPort = 0x3FFF,
                             .configureLcas = ConfigureLca,
                             .chooseDacDefaults = ChooseDacDefaults,
                             .selectDefaults = SelectDefaults});
}

}  // namespace kd
