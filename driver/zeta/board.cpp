// The ZETA driver's tables: what the framework and the shared digitizer code are told about it.
#include "driver/chips/i2c.h"
#include "driver/digitizer/commands.h"
#include "driver/digitizer/setup.h"
#include "driver/digitizer/snap.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/device/board_params.h"
#include "driver/zeta/front_end.h"
#include "driver/zeta/luts.h"
#include "driver/zeta/setup.h"
#include "driver/zeta/video_processor.h"

namespace kd {
namespace {

// The same two cut-offs that SetLowPassFreq chooses between, there written as 4.8 and 20.0 MHz.
// LowPass.Count has to agree with the length of this array.
constinit int32_t lowPassKilohertz[] = {4800, 20000};

// "Video.*" and "Analog.Values" have one bit for each number that the board offers.
constinit BoardParam params[] = {
    FunctionParam("Input.MinMax", InputMinMaxParam),
    ValueParam("Input.Default", 1),
    ValueParam("Input.Min", 1),
    ValueParam("Input.Max", 8),
    FunctionParam("InputLut.MinMax"),
    ValueParam("InputLut.Default", 0),
    ValueParam("InputLut.Min", 0),
    ValueParam("InputLut.Max", 15),
    ValueParam("InputLut.Channels", 1),
    ValueParam("Banks.Max", 49),
    FunctionParam("PixelClock.Range", PixelClockRangeParam),
    ValueParam("PixelClock.Default", 14750),
    ValueParam("PixelClock.Min", 50),
    ValueParam("PixelClock.Max", 20000),
    ValueParam("PixelClock.Unit", 0),
    ValueParam("PixelClock.StepWidth", 50),
    FunctionParam("Offset.Range", OffsetRangeParam),
    ValueParam("Offset.Default", 2048),
    ValueParam("Offset.Min", 0),
    ValueParam("Offset.Max", 4095),
    ValueParam("Offset.Unit", 2048),
    ValueParam("Offset.StepWidth", 8),
    FunctionParam("LowPass.Table", LowPassTableParam),
    ValueParam("LowPass.Count", 2),
    ArrayParam("LowPass.Values", lowPassKilohertz),
    FunctionParam("Gain.Range", GainRangeParam),
    ValueParam("Gain.Default", 2048),
    ValueParam("Gain.Min", 1536),
    ValueParam("Gain.Max", 4095),
    ValueParam("Gain.Unit", 2048),
    ValueParam("Gain.StepWidth", 4),
    FunctionParam("SyncInput.MinMax", SyncInputMinMaxParam),
    ValueParam("SyncInput.Default", 1),
    ValueParam("SyncInput.Min", 0),
    ValueParam("SyncInput.Max", 9),
    FunctionParam("Hue.MinMax"),
    ValueParam("Hue.Default", 32),
    ValueParam("Hue.Min", 0),
    ValueParam("Hue.Max", 63),
    FunctionParam("Saturation.MinMax"),
    ValueParam("Saturation.Default", 25),
    ValueParam("Saturation.Min", 0),
    ValueParam("Saturation.Max", 63),
    ValueParam("Video.Signal", 0x3E),
    ValueParam("Video.Format", 0xE),
    ValueParam("Video.Norm", 0xA),
    ValueParam("Video.Mode", 0x6007BE),
    ValueParam("Analog.Values", 0x3FEC6),
    kEndOfParams,
};

// Gives the block its first colour mode and the shape of each table, but no storage. While a
// table's value pointer is null, WriteLUTEntries, ReadLUTEntries and InitWideLut raise LutBuffer
// instead of touching the hardware.
void DescribeBoard(BoardBlock& block) {
  constexpr uint16_t kDefaultColourMode = 8;
  constexpr uint32_t kColours555 = 0x8000;
  block.colourMode = kDefaultColourMode;
  for (LutDescriptor& lut : block.luts) lut = {256, 256, nullptr};
  block.luts[kLut555] = {kColours555, 256, nullptr};
  // Both numbers are 0x8000, one for each 15-bit colour (32 x 32 x 32 = 32768). More than 256
  // levels makes IsWide true, so the values travel as two planes of bytes.
  block.luts[kWideLut] = {kColours555, kColours555, nullptr};
}

// Field requests are stopped before the errors are reported, and that report becomes the command's
// result.
int32_t StopContinousSnap(DeviceHandle& handle) {
  StopFieldRequests(handle);
  return static_cast<int32_t>(ReportCaptureErrors(handle));
}

// Goes into its slot without the HasChips condition, so it makes its own check for board data. A
// null name or an LCA number above 1 is ignored without an error.
void LcaFileName(DeviceHandle& handle, uint16_t lca, const char* name) {
  if (HasBoardData(handle) && name && lca <= 1) CopyText(ZetaOf(handle).lcaFileNames[lca], name);
}

// The board's own SelColorMode goes in after the shared commands, so that it has the last word on
// its slot. It adds the table loading that the colour modes of this board need.
void InstallBoardCommandsZeta(DeviceHandle& handle) {
  InstallBoardCommands(handle);
  Install<Slot::SelColorMode, SelColorMode>(handle);
}

// The shared set comes first and the board's own commands follow, so a slot that both fill ends up
// with the board's version. Keep that order when adding commands.
void InstallDigitizerCommands(DeviceHandle& handle) {
  InstallSharedDigitizerCommands(handle);
  InstallFrontEndCommands(handle);
  InstallLutCommands(handle);
  Install<Slot::StopContinousSnap, StopContinousSnap, HasChips>(handle);
  Install<Slot::LcaFileName, LcaFileName>(handle);
}

}  // namespace

// The framework reaches the board through these entries. IdentifyZeta returns deviceName from
// here, so the name is kept in one place. The __TIME__ in driverTime is the moment this source was
// compiled, and a rebuild of other sources alone does not change it.
constinit const BoardDriver kBoardDriver{
    .deviceName = "TessrZETA",
    .deviceType = 0x80,
    .iniSection = "[PCIZETA]",
    .driverTime = __TIME__,
    .params = params,
    .newBoardData = NewBoardData<ZetaData>,
    .deleteBoardData = DeleteBoardData<ZetaData>,
    .installBoardCommands = InstallBoardCommandsZeta,
    .describeBoard = DescribeBoard,
    .installDigitizerCommands = InstallDigitizerCommands,
    .lutSections = 1,
    .setFastI2CDelay = StoreFastI2CDelay,
    .resetHardware = ResetBridge,
    .setUpSerialBus = SetUpSerialBus,
    .identifyBoard = IdentifyZeta,
    .setUpDigitizer = DigitizerSetup,
    .hasDigitalIo = true,
    .i2c = kTimedI2c,
    .eepromReadPause = 2,
    .endThreads = nullptr,
};

// What the shared digitizer code asks of the board. The clock limit and the pairing are constants
// here, whatever the handle's state. The 8 inputs are just the outer limit that SelInput checks;
// RouteInput then applies the smaller limit of the signal in use. prepareFormat lets LCA 1's
// present setting veto a format.
constinit const DigitizerBoard kDigitizerBoard{
    .firstPortChip = 1,
    .lca0Chip = 5,
    .inputs = 8,
    .dacStrobe = {Port::Control, 0x40},
    .defaultVideoMode = 10,
    .applyVideoMode = ApplyVideoMode,
    .maxPixelClock = [](const DeviceHandle&) { return 20.0; },
    .timingPairing = [](const DeviceHandle&) { return 1; },
    .prepareFormat = DeliverableFormat,
    .readMsvpIdentity = ReadMsvpIdentity,
};

}  // namespace kd
