// Library initialisation: from a fresh handle to an initialised board.
#include <cstring>

#include "driver/framework/base/log.h"
#include "driver/framework/base/shared_section.h"
#include "driver/framework/board/board_driver.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/device/board_lifetime.h"
#include "driver/framework/device/board_params.h"
#include "driver/framework/device/board_selection.h"
#include "driver/framework/device/eeprom.h"
#include "driver/framework/device/init_board.h"
#include "driver/framework/device/interrupts.h"
#include "driver/framework/device/option_functions.h"
#include "driver/framework/image/banks.h"
#include "driver/framework/image/direct_access.h"
#include "driver/framework/image/lut_generators.h"

namespace kd {
namespace {

// The log is the library's, so it can be switched even after a failed open.
void SetLogDevice(DeviceHandle& handle, char* name) {
  if (!name) return;
  MakeUpper(name);
  char stored[sizeof(BoardData::logDevice)];
  CopyText(stored, name);
  if (BoardData* data = FindBoardData(handle)) CopyText(data->logDevice, stored);
  OpenLogDevice(stored);
}

void InstallCommonCommands(DeviceHandle& handle) {
  Install<Slot::SetMemBase, SetMemBase>(handle);
  Install<Slot::SetFrameBufferOffset, SetFrameBufferOffset>(handle);
  Install<Slot::SetLogDevice, SetLogDevice>(handle);
  Install<Slot::InitBoard, InitBoard>(handle);
  Install<Slot::DefineBank, DefineBank, HasBoardData>(handle);
  Install<Slot::GetBankDefPtr, GetBankDefPtr>(handle);
  Install<Slot::ReadEEPROM, ReadEEPROM, HasHardware>(handle);
  Install<Slot::WriteEEPROM, WriteEEPROM, HasHardware>(handle);
  Install<Slot::ReadBoardInfoRecord, ReadBoardInfoRecord, HasHardware>(handle);
  InstallDirectAccess(handle);
}

void SetBoardDescriptor(DeviceHandle& handle) {
  constexpr uint8_t kBlockTag = 16;
  constexpr uint16_t kLastCoordinate = 4095;
  BoardBlock& block = *handle.block;
  block.blockTag = kBlockTag;
  block.deviceType = kBoardDriver.deviceType;
  block.deviceName = kBoardDriver.deviceName;
  block.colourMode = 0;
  block.width = block.maxWidth = kLastCoordinate;
  block.height = block.maxHeight = kLastCoordinate;
  block.descriptor14 = 0xFFFF;
  block.descriptor16 = 0;
  block.descriptor18 = kLastCoordinate;
  block.bytesPerPixel = 1;
  block.descriptor24 = 1;
  block.descriptor26 = 0;
  block.refCount = 1;
  block.reserved46 = 0;
  if (kBoardDriver.describeBoard) kBoardDriver.describeBoard(block);

  handle.aoiX = handle.aoiY = 0;
  handle.aoiWidth = handle.aoiHeight = kLastCoordinate;
  handle.reserved140 = handle.reserved142 = 0;
}

void ClearAccessInformation(DeviceHandle& handle) {
  std::memset(handle.reserved10, 0, sizeof handle.reserved10);
  std::memset(handle.accessSize, 0, sizeof handle.accessSize);
  std::memset(handle.accessPhysical, 0, sizeof handle.accessPhysical);
  std::memset(handle.accessLinear, 0, sizeof handle.accessLinear);
  std::memset(handle.reserved76, 0, sizeof handle.reserved76);
  std::memset(handle.reserved84, 0, sizeof handle.reserved84);
}

void PrepareHandle(DeviceHandle& handle) {
  InitBankTable(DataOf(handle));
  InstallCommonCommands(handle);
  kBoardDriver.installBoardCommands(handle);
  InstallIntrCommands(handle);
  SetBoardDescriptor(handle);
  if (!PendingError(handle)) {
    kBoardDriver.installDigitizerCommands(handle);
    InstallRaw<Slot::GetBoardParam>(handle, GetBoardParam);
  }
  char noLog[] = "NULL";
  SetLogDevice(handle, noLog);
  InitIntrCallbacks(handle);
  if (kBoardDriver.lutSections > 0) AllocLutBuffers(handle, kBoardDriver.lutSections);
  ClearAccessInformation(handle);
  Install<Slot::CloseBoard, CloseBoard>(handle);
  RegisterOptionFunctions();
}

// With a file, the vector only names the section. Without one, it is the section.
void RunIniSection(DeviceHandle& handle, const char* iniFile, const char* const* section) {
  LogPrint(" -> kdInterpretIni(), GetErr : %d\n", PendingError(handle));
  if (iniFile && section && section[0]) {
    CallSlot<Slot::InterpretIni>(handle, iniFile, nullptr, section[0]);
  } else {
    CallSlot<Slot::InterpretIni>(handle, iniFile, section, kBoardDriver.iniSection);
  }
  LogPrint(" <- kdInterpretIni(), GetErr : %d\n", PendingError(handle));
}

}  // namespace

extern "C" int KD_STDCALL kdLibInit(DeviceHandle* handle, const char* iniFile,
                                    const char* const* section) {
  if (!handle || !handle->block) return static_cast<int>(ErrorCode::IllegalArgument);
  handle->memoryTestOff = 0;
  handle->reserved8 = 0;
  handle->block->currentInput = 1;
  if (PendingError(*handle)) LogPrint("+ kdLibInit : GetErr : %d\n", PendingError(*handle));

  if (!CreateBoardData(*handle)) {
    SetErrorIfNone(*handle, ErrorCode::OutOfMemory);
    handle->errorCode |= KD_ERROR_FLAG_ABORTED;
    return static_cast<int>(ErrorCode::OutOfMemory);
  }
  sharedSection.initInProgress = 1;
  PrepareHandle(*handle);
  RunIniSection(*handle, iniFile, section);
  if (!IsInitialised(*handle) && !PendingError(*handle)) InitBoard(*handle);
  if (IsInitialised(*handle)) return 0;

  if (HasBoardData(*handle)) ReleaseBoard(*handle);
  sharedSection.initInProgress = 0;
  return PendingError(*handle);
}

}  // namespace kd
