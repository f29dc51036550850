// Opening, duplicating and closing handles, and the end of the library.
#include "driver/framework/base/log.h"
#include "driver/framework/base/shared_section.h"
#include "driver/framework/commands/ini.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/device/board_lifetime.h"
#include "driver/framework/device/eeprom.h"
#include "driver/framework/image/default_access.h"
#include "driver/framework/image/image_files.h"
#include "driver/framework/image/lut_generators.h"

namespace kd {
namespace {

// The handle that kdOpenDevice returned last, until it is closed.
constinit DeviceHandle* currentDevice = nullptr;

constexpr int kOutOfMemory = static_cast<int>(ErrorCode::OutOfMemory);

void InstallDefaultCommands(DeviceHandle& handle) {
  InstallLutGenerators(handle);
  InstallDefaultAccess(handle);
  InstallImageFiles(handle);
  Install<Slot::InterpretIni, InterpretIni>(handle);
  Install<Slot::ReadBoardInfoRecord, DefaultBoardInfoRecord>(handle);
}

char* NewErrorText() { return MakeBuffer<char>(KD_ERROR_TEXT_SIZE).release(); }

int InitialiseHandle(DeviceHandle& handle, const char* iniFile, const char* const* section,
                     KdInitFunction init) {
  handle.recordSize = sizeof(DeviceHandle);
  handle.errorText = NewErrorText();
  ClearCommandSlots(handle);
  handle.block = Make<BoardBlock>().release();
  if (!handle.block) return kOutOfMemory;

  InstallDefaultCommands(handle);
  const int result = (init ? init : kdLibInit)(&handle, iniFile, section);
  sharedSection.lastHandle = currentDevice = &handle;
  lastHandleOwner = platform::ProcessId();
  handle.block->refCount = 1;
  return PendingError(handle) ? PendingError(handle) : result;
}

// The shared record outlives its handle, and it may be another process's.
DeviceHandle* LastOpenedHandle() {
  const bool ours = lastHandleOwner == platform::ProcessId();
  return ours && sharedSection.lastHandle == currentDevice ? currentDevice : nullptr;
}

}  // namespace

extern "C" DeviceHandle* KD_STDCALL kdOpenDevice(const char* iniFile, const char* const* section,
                                                 int* error, KdInitFunction init) {
  int ignored = 0;
  int& result = error ? *error : ignored;
  result = 0;
  DeviceHandle* handle = Make<DeviceHandle>().release();
  result = handle ? InitialiseHandle(*handle, iniFile, section, init) : kOutOfMemory;
  return handle;
}

extern "C" DeviceHandle* KD_STDCALL kdDuplicateDeviceHandle(DeviceHandle* source) {
  if (!source) source = LastOpenedHandle();
  if (!source) return nullptr;
  DeviceHandle* duplicate = Make<DeviceHandle>(*source).release();
  if (!duplicate) {
    SetErrorIfNone(*source, ErrorCode::OutOfMemory);
    return nullptr;
  }
  duplicate->reserved4 = 0;
  if (duplicate->block) ++duplicate->block->refCount;
  duplicate->errorText = NewErrorText();
  if (!duplicate->errorText) SetErrorIfNone(*duplicate, ErrorCode::OutOfMemory);
  return duplicate;
}

extern "C" int KD_STDCALL kdCloseDevice(DeviceHandle* handle) {
  if (!handle) return static_cast<int>(ErrorCode::IllegalArgument);
  if (BoardBlock* block = handle->block) {
    --block->refCount;
    CallSlot<Slot::CloseBoard>(*handle);
    if (block->refCount <= 0) Release()(block);
  }
  if (handle == currentDevice) currentDevice = nullptr;
  std::free(handle->errorText);
  Release()(handle);
  return 0;
}

extern "C" void KD_STDCALL kdSetErrString(DeviceHandle* handle, const char* text) {
  if (handle) SetErrorText(*handle, text);
}

void DllEntryHook(EntryReason reason) {
  if (reason == EntryReason::Other) return;
  // Boards that stay open must not leave threads behind in code that is about to vanish.
  EndAllThreads(reason);
  if (currentDevice) kdCloseDevice(currentDevice);
  // Nobody can stop the other boards any more, and their memory goes with the process.
  StopAllDma();
  kdDelAllUserFunctions();
  CloseLogDevice();
}

}  // namespace kd
