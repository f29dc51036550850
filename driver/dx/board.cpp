// The DX driver's tables: what the framework is told about it.
#include "driver/chips/i2c.h"
#include "driver/dx/acquire.h"
#include "driver/dx/device_info.h"
#include "driver/dx/front_end.h"
#include "driver/dx/hw_i2c.h"
#include "driver/dx/sequence.h"
#include "driver/dx/setup.h"
#include "driver/dx/snap.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/device/board_params.h"
#include "driver/framework/device/color_mode.h"

namespace kd {
namespace {

// "Video.*" and "Analog.Values" have one bit for each number that the board offers.
constinit BoardParam params[] = {
    FunctionParam("Input.MinMax", InputMinMaxParam),
    ValueParam("Input.Default", 1),
    ValueParam("Input.Min", 1),
    ValueParam("Input.Max", 3),
    ValueParam("InputLut.Channels", 1),
    ValueParam("Banks.Max", 49),
    FunctionParam("Gain.Range"),
    ValueParam("Gain.Default", 2048),
    ValueParam("Gain.Min", 1536),
    ValueParam("Gain.Max", 8192),
    ValueParam("Gain.Unit", 2048),
    ValueParam("Gain.StepWidth", 8),
    FunctionParam("Offset.Range"),
    ValueParam("Offset.Default", 2048),
    ValueParam("Offset.Min", 0),
    ValueParam("Offset.Max", 4096),
    ValueParam("Offset.Unit", 2048),
    ValueParam("Offset.StepWidth", 8),
    FunctionParam("Luma.MinMax"),
    ValueParam("Luma.Default", 128),
    ValueParam("Luma.Min", 0),
    ValueParam("Luma.Max", 255),
    FunctionParam("Chroma.MinMax"),
    ValueParam("Chroma.Default", 89),
    ValueParam("Chroma.Min", 0),
    ValueParam("Chroma.Max", 255),
    FunctionParam("Hue.MinMax"),
    ValueParam("Hue.Default", 128),
    ValueParam("Hue.Min", 0),
    ValueParam("Hue.Max", 255),
    FunctionParam("Saturation.MinMax"),
    ValueParam("Saturation.Default", 128),
    ValueParam("Saturation.Min", 0),
    ValueParam("Saturation.Max", 255),
    FunctionParam("Contrast.MinMax"),
    ValueParam("Contrast.Default", 128),
    ValueParam("Contrast.Min", 0),
    ValueParam("Contrast.Max", 255),
    ValueParam("Video.Signal", 28),
    ValueParam("Video.Format", 6),
    ValueParam("Video.Norm", 14),
    ValueParam("Video.Mode", 0x60033E),
    ValueParam("Analog.Values", 0x3E0000),
    kEndOfParams,
};

// Leaves the whole selection to the framework's SelectColorMode and gives it no third argument of
// the board's own. The wrapper gives the call the signature that the command slot takes.
uint16_t SelColorModeDx(DeviceHandle& handle, uint16_t word) {
  return SelectColorMode(handle, word, nullptr);
}

// The two register commands carry the HasHardware condition. GetDeviceInfo is installed without
// one because some of its items, such as the board code, are answered without hardware;
// GetDeviceInfoDx makes the check itself for those that read the decoder or the bridge.
void InstallBoardCommandsDx(DeviceHandle& handle) {
  Install<Slot::SelColorMode, SelColorModeDx>(handle);
  Install<Slot::ReadRegisterWord, ReadRegisterWordDx, HasHardware>(handle);
  Install<Slot::WriteRegisterWord, WriteRegisterWordDx, HasHardware>(handle);
  Install<Slot::GetDeviceInfo, GetDeviceInfoDx>(handle);
}

// Gathers the commands of the front end, the capture geometry, the snaps and the sequences. A new
// group of digitizer commands has to be added here to be installed, since the driver table below
// names this one function.
void InstallDigitizerCommandsDx(DeviceHandle& handle) {
  InstallFrontEndCommandsDx(handle);
  InstallAcquireCommandsDx(handle);
  InstallSnapCommandsDx(handle);
  InstallSequenceCommands(handle);
}

}  // namespace

// The framework reaches the board through this table, which constinit has ready before any code
// runs. newBoardData and deleteBoardData must name the same type, because DxData is what the
// board's commands expect to find behind the handle. Steps that this board does not supply are
// nullptr. EndSequence belongs to the sequence commands installed above, so the two have to stay
// together.
constinit const BoardDriver kBoardDriver{
    .deviceName = "TessrDX",
    .deviceType = 0x60,
    .iniSection = "[PCIDX]",
    .driverTime = "16:36:38",
    .params = params,
    .newBoardData = NewBoardData<DxData>,
    .deleteBoardData = DeleteBoardData<DxData>,
    .installBoardCommands = InstallBoardCommandsDx,
    .describeBoard = nullptr,
    .installDigitizerCommands = InstallDigitizerCommandsDx,
    .lutSections = 0,
    .setFastI2CDelay = nullptr,
    .resetHardware = CreateHardwareResourcesDx,
    .setUpSerialBus = nullptr,
    .identifyBoard = IdentifyDx,
    .setUpDigitizer = SetInitialModesDx,
    .hasDigitalIo = false,
    .i2c = kTimedI2cLx,
    .eepromReadPause = 0,
    .endThreads = EndSequence,
};

}  // namespace kd
