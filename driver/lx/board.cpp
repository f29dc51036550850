// The LX driver's tables: what the framework and the shared digitizer code are told about it.
#include "driver/chips/i2c.h"
#include "driver/digitizer/commands.h"
#include "driver/digitizer/setup.h"
#include "driver/digitizer/snap.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/device/board_params.h"
#include "driver/lx/analog_value.h"
#include "driver/lx/front_end.h"
#include "driver/lx/input_luts.h"
#include "driver/lx/setup.h"
#include "driver/lx/signal_variant.h"

namespace kd {
namespace {

constinit int32_t lowPassKilohertz[] = {3000, 6000, 10000, 40000};

// The "Video.*" rows have one bit for each number that the board offers.
constinit BoardParam params[] = {
    FunctionParam("Input.MinMax", InputMinMaxParam),
    ValueParam("Input.Default", 1),
    ValueParam("Input.Min", 1),
    ValueParam("Input.Max", 4),
    FunctionParam("InputLut.MinMax"),
    ValueParam("InputLut.Default", 0),
    ValueParam("InputLut.Min", 0),
    ValueParam("InputLut.Max", 15),
    ValueParam("InputLut.Channels", 2),
    ValueParam("Banks.Max", 49),
    FunctionParam("PixelClock.Range", PixelClockRangeParam),
    ValueParam("PixelClock.Default", 14750),
    ValueParam("PixelClock.Min", 50),
    ValueParam("PixelClock.Max", 40000),
    ValueParam("PixelClock.Unit", 0),
    ValueParam("PixelClock.StepWidth", 50),
    FunctionParam("Offset.Range", OffsetRangeParam),
    ValueParam("Offset.Default", 2048),
    ValueParam("Offset.Min", 0),
    ValueParam("Offset.Max", 4095),
    ValueParam("Offset.Unit", 2048),
    ValueParam("Offset.StepWidth", 8),
    FunctionParam("LowPass.Table", LowPassTableParam),
    ValueParam("LowPass.Count", 4),
    ArrayParam("LowPass.Values", lowPassKilohertz),
    FunctionParam("Gain.Range", GainRangeParam),
    ValueParam("Gain.Default", 2048),
    ValueParam("Gain.Min", 1536),
    ValueParam("Gain.Max", 16383),
    ValueParam("Gain.Unit", 2048),
    ValueParam("Gain.StepWidth", 4),
    FunctionParam("ClockDelay.MinMax", ClockDelayMinMaxParam),
    ValueParam("ClockDelay.Default", 0),
    ValueParam("ClockDelay.Min", 0),
    ValueParam("ClockDelay.Max", 4),
    ValueParam("Video.Signal", 4),
    ValueParam("Video.Format", 6),
    ValueParam("Video.Norm", 0),
    ValueParam("Video.Mode", 0x106),
    kEndOfParams,
};

// This overwrites the buffer pointers without freeing them, so it must run before AllocLutBuffers.
// The null pointers are also what the cleanup in AllocLutBuffers depends on when memory runs out
// halfway.
void DescribeBoardLx(BoardBlock& block) {
  for (LutDescriptor& lut : block.luts) lut = {kIlutEntries, 256, nullptr};
}

// There is only one LCA, whatever number the host gives.
void LcaFileNameLx(DeviceHandle& handle, uint16_t /*lca*/, const char* name) {
  // The command is installed without a condition, so it checks for board data itself before LxOf
  // uses it. The name replaces the default set by the LxData constructor; a null name leaves that
  // in place.
  if (HasBoardData(handle) && name) CopyText(LxOf(handle).lcaFileNames[0], name);
}

void InstallBoardCommandsLx(DeviceHandle& handle) {
  // The shared commands go in first, so that the LX version of SelColorMode is the one that stays
  // in its slot.
  InstallBoardCommands(handle);
  Install<Slot::SelColorMode, SelColorModeLx>(handle);
}

void InstallDigitizerCommandsLx(DeviceHandle& handle) {
  // The shared set comes first here too, and the LX functions follow. Those that write ports are
  // installed with HasChips.
  InstallSharedDigitizerCommands(handle);
  InstallFrontEndCommandsLx(handle);
  InstallLutCommandsLx(handle);
  Install<Slot::SetAnalogValue, SetAnalogValueLx, HasChips>(handle);
  Install<Slot::StopContinousSnap, StopFieldRequests, HasChips>(handle);
  Install<Slot::LcaFileName, LcaFileNameLx>(handle);
}

}  // namespace

// LxOf casts the board data without a check, so newBoardData has to create an LxData. There is one
// LUT section for each table chip, because SectionOf looks for channel 1's copy right behind
// channel 0's. identifyBoard has to run before setUpDigitizer, whose steps depend on the board
// code that it stores.
constinit const BoardDriver kBoardDriver{
    .deviceName = "TessrLX",
    .deviceType = 0x70,
    .iniSection = "[PCILX]",
    .driverTime = __TIME__,
    .params = params,
    .newBoardData = NewBoardData<LxData>,
    .deleteBoardData = DeleteBoardData<LxData>,
    .installBoardCommands = InstallBoardCommandsLx,
    .describeBoard = DescribeBoardLx,
    .installDigitizerCommands = InstallDigitizerCommandsLx,
    .lutSections = kIlutChips,
    .setFastI2CDelay = StoreFastI2CDelay,
    .resetHardware = ResetBridge,
    .setUpSerialBus = SetUpSerialBus,
    .identifyBoard = IdentifyLx,
    .setUpDigitizer = DigitizerSetupLx,
    .hasDigitalIo = true,
    .i2c = kTimedI2cLx,
    .eepromReadPause = 2,
    .endThreads = nullptr,
};

// The table chips take places 1 and 2, so the port chips start at 3. The number of inputs is the
// limit that SelInputLx checks; its port field has two bits, so a fifth input would need more than
// a new number here.
constinit const DigitizerBoard kDigitizerBoard{
    .firstPortChip = 3,
    .lca0Chip = 7,
    .inputs = 4,
    .dacStrobe = {Port::Control, 0x08},
    .defaultVideoMode = 1,
    .applyVideoMode = ApplyVideoModeLx,
    .maxPixelClock = MaxPixelClockLx,
    .timingPairing = TimingPairingLx,
    .prepareFormat = SelectSignalVariant,
    .readMsvpIdentity = nullptr,
};

}  // namespace kd
