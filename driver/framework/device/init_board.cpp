#include "driver/framework/device/init_board.h"

#include "driver/framework/base/log.h"
#include "driver/framework/base/options.h"
#include "driver/framework/base/shared_section.h"
#include "driver/framework/board/board_driver.h"
#include "driver/framework/commands/ini.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/device/access_information.h"
#include "driver/framework/device/board_info.h"
#include "driver/framework/device/board_selection.h"
#include "driver/framework/device/eeprom.h"
#include "driver/framework/device/option_functions.h"
#include "driver/framework/device/worker.h"

namespace kd {
namespace {

constexpr const char* kKernelName = "KDTESSARA";
constexpr int32_t kLatency = 200;

// With a BoardRevision option above this, the host vouches for a board whose record is wrong.
constexpr double kVouchedRevision = 0.1;

void GiveUp(DeviceHandle& handle) {
  handle.errorCode |= KD_ERROR_FLAG_ABORTED;
  AbortInterpretIni();
  ResetCommandSlots(handle);
}

bool AbortOnError(DeviceHandle& handle) {
  if (!PendingError(handle)) return false;
  LogPrint("\nTessara initialization aborted with Error #%d / %s\n", PendingError(handle),
           ErrorText(handle));
  GiveUp(handle);
  return true;
}

bool OpenOsModule(DeviceHandle& handle, BoardData& data) {
  OsOpenParams params{sizeof(OsOpenParams), handle.block->deviceType, {}};
  _osSetBoardNumber(&params, driverOptions.boardNumber);
  _osSetKernelName(&params, kKernelName);
  if (data.osModule) osCloseModule(data.osModule);
  data.osModule = osOpenModule(&params);
  if (!data.osModule) {
    SetErrorIfNone(handle, ErrorCode::OsModule, "error open os-modul");
    return false;
  }
  // The board works without the kernel driver, only its interrupt does not.
  if (data.osModule->state == kOsKernelNotRunning) {
    data.kernelRunning = false;
    SetErrorIfNone(handle, ErrorCode::KernelNotRunning, "WDM-Kernel is not running !");
    LogPrint("WDM Kernel %s%d not running !\n", kKernelName, driverOptions.boardNumber);
  }
  osSetPrintCallback(data.osModule, LogPrint);
  osInitLayer();
  osInitLayer2();
  return true;
}

void LogSystem(const BoardBlock& block, OsModule* module) {
  LogPrint("\n****** Operating System *******\n");
  osPrintOsInfo(module);

  LogPrint("\n****** Driver Information *******\n");
  LogPrint("Device Type: 0x%02X\n", block.deviceType);
  LogPrint("Device Name: %s\n", block.deviceName);
  LogPrint("Driver Type: %s\n", "MICROSOFT-WIN32");
  LogPrint("Driver Date: %s\n", kDriverDate);
  LogPrint("Driver Time: %s\n", kBoardDriver.driverTime);

  LogPrint("\n****** PCI-Slot Information *******\n");
  if (osGetPciDeviceCount(module) != 0) osPrintPciSlots(LogPrint);
  LogPrint("\nPCI Bus hw-mech = %u, ver=%04x, last bus = %d\n", module->pciMechanism,
           module->pciVersion, module->lastBus);
}

Status OpenHardware(DeviceHandle& handle, BoardData& data) {
  BoardSelection selection{};
  Status status = TakeBoardSelection(handle, data.osModule, selection);
  if (Failed(status)) return status;
  if (selection.locationWord != 0) {
    const PciLocation wanted = PciLocation::FromWord(selection.locationWord);
    LogPrint("Try to use board on bridge: %d slot: %d\n", wanted.bus, wanted.slot);
  }
  status = CreateHardwareResources(handle, data.hardware, selection, kBoardDriver.resetHardware);
  if (data.hardware && data.hardware->busInterface) {
    const PciLocation found = data.hardware->busInterface->location;
    LogPrint("Board found on bridge: %d slot: %d\n", found.bus, found.slot);
  }
  return status == Status::IllegalDisplayFormat && HasHardware(handle) ? Status::Ok : status;
}

void ReadAndShareRecord(DeviceHandle& handle, BoardData& data) {
  ReadBoardInfoRecord(handle, &data.boardRecord);
  const PciLocation location = data.hardware->busInterface->location;
  CacheBoardInfo(BoardIndexAt(data.osModule, location), data.boardRecord, location);
  sharedSection.initInProgress = 0;
}

// False when the initialisation ends here.
bool CheckBoardType(DeviceHandle& handle, const BoardData& data, const char* expected) {
  const BoardInfoRecord& record = data.boardRecord;
  if (record.serialNumber[0] == '\0') {
    LogPrint("Board type assumed '%s'\n", expected);
    return true;
  }
  const FieldText type(record.boardType);
  LogPrint("\n****** Board Information *******\n");
  LogPrint("SerialNumber : %s\n", FieldText(record.serialNumber).Get());
  LogPrint("Revision     : %s\n", FieldText(record.revision).Get());
  LogPrint("BoardType    : %s\n", type.Get());
  if (BoardTypeMatches(record, expected)) return true;

  SetErrorFmt(handle, ErrorCode::BoardNotFound, "expected '%s', found '%s'", expected, type.Get());
  if (data.boardRevisionOption > kVouchedRevision) {
    LogPrint("\nBoard Information not correct Error #%d / %s\n", PendingError(handle),
             ErrorText(handle));
    ClearError(handle);
    return true;
  }
  LogPrint("\nInitialization aborted with Error #%d / %s\n", PendingError(handle),
           ErrorText(handle));
  GiveUp(handle);
  return false;
}

void ChooseRevision(BoardData& data) {
  if (data.boardRevisionOption > 0) {
    data.boardRevision = data.boardRevisionOption;
    LogPrint("Use Default Revision %lf\n", data.boardRevision);
  } else {
    data.boardRevision = ParseDouble(FieldText(data.boardRecord.revision).Get());
  }
}

}  // namespace

void InitBoard(DeviceHandle& handle) {
  if (!HasBoardData(handle) || DataOf(handle).hardware) return;
  BoardData& data = DataOf(handle);
  if (!OpenOsModule(handle, data)) return;
  if (PendingError(handle)) {
    LogPrint("  GetErr : %d, cleared !\n", PendingError(handle));
    ClearError(handle);
  }
  LogSystem(*handle.block, data.osModule);

  ReportFailure(handle, OpenHardware(handle, data), "LibInit");
  if (AbortOnError(handle)) return;

  LogPrint("\n****** Base Board Setup ******\n");
  if (kBoardDriver.setUpSerialBus) kBoardDriver.setUpSerialBus(handle);
  if (AbortOnError(handle)) return;
  ReadAndShareRecord(handle, data);
  const char* expectedType = kBoardDriver.identifyBoard(handle);
  if (expectedType && !CheckBoardType(handle, data, expectedType)) return;
  ChooseRevision(data);
  if (AbortOnError(handle)) return;

  // From here on an error is reported, but the board stays open.
  kBoardDriver.setUpDigitizer(handle);
  data.initialised = true;
  SetPCILatency(handle, -1, -1, kLatency);
  if (kBoardDriver.hasDigitalIo) CallSlot<Slot::InitDigIO>(handle, KD_REAPPLY);
  StartWorkerThread(handle);
  LogAccessInformation(handle, *data.hardware);
}

}  // namespace kd
