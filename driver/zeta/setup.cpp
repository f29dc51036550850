/*
 * Identifies the board and gives the shared setup routine the values and callbacks for it. The
 * callbacks depend on each other's results: the chips have to exist before their LCA files are
 * loaded, and the defaults are then written through those chips. A video processor that does not
 * answer is no failure; its chip is dropped and the advertised parameters shrink to what is left.
 */
#include "driver/zeta/setup.h"

#include "driver/chips/i2c.h"
#include "driver/chips/msvp.h"
#include "driver/digitizer/lca0.h"
#include "driver/digitizer/setup.h"
#include "driver/framework/base/log.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/commands/user_functions.h"
#include "driver/framework/device/board_params.h"
#include "driver/framework/device/per_input.h"
#include "driver/zeta/luts.h"
#include "driver/zeta/video_processor.h"

namespace kd {
namespace {

constexpr LcaWiring kLca1Wiring{.designName = "PCIZETA-LCA-02",
                                .registerBase = 0x00,
                                .stride = 2,
                                .dataPortOffset = 4,
                                .pins = kLca1Pins};

// The first revision with today's DAC levels.
constexpr double kRevision202 = 2.0199;

// Without the video processor only the two RGB inputs are left.
void WithdrawMsvpParams() {
  SetBoardParam("Hue", "MinMax", 0, -1);
  SetBoardParam("Saturation", "MinMax", 0, -1);
  // Clears bits 3 and 4 of the full value: 0x3E becomes 0x26.
  SetBoardParam("Video", "Signal", 0, 0x26);
  SetBoardParam("Video", "Mode", 0, 0x586);
  SetBoardParam("Input", "Max", 0, kRgbInputs);
}

// Returns false only when a chip object cannot be made. LCA 1 is built on the status and control
// port chips, so those must have been created earlier.
bool CreateDigitizerChips(DeviceHandle& handle) {
  Chip& msvp = ZetaOf(handle).chips[kZetaMsvpChip];
  msvp = CreateMsvpChip(kMsvpDevice);
  if (!msvp) return false;
  if (!ProbeChip(handle, *msvp)) {
    // The empty pointer marks the video processor as absent from here on.
    msvp.reset();
    LogPrint("MSVP not found\n");
    WithdrawMsvpParams();
  }
  Chip& lca1 = ZetaOf(handle).chips[kZetaLca1Chip];
  lca1 = CreateLcaChip(kLca1Wiring, PortChip(handle, Port::Status).get(),
                       PortChip(handle, Port::Control).get());
  return lca1 != nullptr;
}

void ConfigureLcas(DeviceHandle& handle) {
  LoadLcaFile(handle, 0, Lca0Of(handle));
  LoadLcaFile(handle, 1, Lca1Of(handle));
}

// Boards from revision 2.02 on keep the levels already in the data. The limit lies slightly below
// 2.02 to allow for rounding.
void ChooseDacDefaults(DigitizerData& data) {
  if (data.boardRevision < kRevision202) data.dacDefaults = {383, 383, 383, 0, 103, 103, 103, 163};
}

void SelectDefaults(DeviceHandle& handle) {
  // Set before the first SelInput, whose ApplyVideoInput turns it into automatic sync.
  ZetaOf(handle).syncInput = kNotChosen;
  WriteChip(handle, Lca1Of(handle), kWholeControl, 0);
  MsvpInit(handle);

  // Input 0 is stored as input 1, the first connector.
  CallSlot<Slot::SelInput>(handle, 0);
  CallSlot<Slot::SelInputClk>(handle, 0);
  CallSlot<Slot::SelSyncInput>(handle, 0);
  CallSlot<Slot::SelVideoMode>(handle, 0);
  CallSlot<Slot::SetGain>(handle, kAllInputs, 1);
  CallSlot<Slot::SelExtTrig>(handle, 0);
  // In megahertz, and equal to the PixelClock.Default parameter of 14750.
  CallSlot<Slot::SetPixelFreq>(handle, 14.75);
  CallSlot<Slot::SelInputLUT>(handle, 0);
  // Clears any host override first, so that ApplyCscMode acts on the colour mode again.
  // ApplyColourMode comes after SelInputLUT because it may switch the table path back on.
  SelCSCMode(handle, 0);
  ApplyColourMode(handle);
  AddOwnUserFunction("SetCSCReg", AsUserFunction<SetCSCReg>());
}

}  // namespace

// With an error pending there is no name and no log line. Otherwise the answer is fixed, as this
// driver has a single variant.
const char* IdentifyZeta(DeviceHandle& handle) {
  if (PendingError(handle)) return nullptr;
  LogPrint("Board = PCIzeta\n");
  return kBoardDriver.deviceName;
}

void DigitizerSetup(DeviceHandle& handle) {
  RunDigitizerSetup(handle, {.uncheckedPixelClockMax = 40000,
                             .createChips = CreateDigitizerChips,
                             .auxClock = 38.0,
                             .clockPort = 0x9C,
                             .inputPort = 0x02,
                             .controlPort = 0xEF,
                             .statusPort = 0xFF,
                             .configureLcas = ConfigureLcas,
                             .chooseDacDefaults = ChooseDacDefaults,
                             .selectDefaults = SelectDefaults});
}

}  // namespace kd
