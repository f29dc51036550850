// The error state of a handle. The first error stays until the host clears it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "driver/framework/base/text.h"
#include "tessara.h"

namespace kd {

// What a host reads from DeviceHandle::errorCode.
enum class ErrorCode : uint16_t {
  None = 0,
  OutOfMemory = 1,
  FileCreate = 2,
  BadLcaFile = 3,
  FileWrite = 4,
  FileOpen = 5,
  FileShort = 6,
  LutBuffer = 8,
  IniFile = 10,
  BoardNotFound = 15,
  IllegalArgument = 20,
  OutOfRange = 23,
  BadImageFile = 24,
  ArgumentMismatch = 25,
  CaptureBuffer = 33,
  Hardware = 34,
  IniSection = 40,
  IniLine = 41,
  NotImplemented = 50,
  I2c = 51,
  Acquisition = 100,
  TimingRam = 110,
  LcaLoad = 112,
  OsModule = 250 | KD_ERROR_FLAG_ABORTED,
  KernelNotRunning = 251 | KD_ERROR_FLAG_STATE,
  Interrupt = 300,
  AoiClamped = 1000,
};

// What internal functions return: an index into the error table, which has the texts. Hosts see
// these numbers too, so the order is fixed.
enum class Status : int32_t {
  Ok = 0,
  NotOk = 1,
  OutOfMemory = 2,
  BufferRequestFailed = 3,
  CaptureBufferMisaligned = 4,
  CaptureBufferEmpty = 5,
  VideoBufferUndefined = 6,
  CaptureBufferUndefined = 7,
  CaptureBufferNotFound = 8,
  ImageBufferTooSmall = 9,
  IllegalVideoFormat = 10,
  DisplayBoardNotFound = 11,
  PciDeviceNotFound = 12,
  NoPciBios = 13,
  NoPciIrq = 14,
  RegisterBaseUndefined = 15,
  PciReadError = 16,
  PciWriteError = 17,
  IllegalRegisterType = 18,
  IllegalRegisterIndex = 19,
  IllegalRegisterIndex2 = 20,
  CaptureTimeout = 21,
  FifoOverrun = 22,
  AddressOverrun = 23,
  IllegalRunMode = 24,
  IllegalColorIndex = 25,
  IllegalVideoInput = 26,
  IllegalVideoStandard = 27,
  IllegalSignalType = 28,
  IllegalDacValue = 29,
  IllegalDacNumber = 30,
  CaptureWindowTooBig = 31,
  OverlayWindowTooBig = 32,
  NoFieldSelected = 33,
  IllegalDisplayFormat = 34,
  IllegalColorValue = 35,
  IllegalOutputFieldMode = 36,
  IllegalLutMode = 37,
  IllegalVerticalFilterMode = 38,
  IllegalHorizontalMode = 39,
  IllegalFilterSelection = 40,
  IllegalNoiseReductionMode = 41,
  IrqNotHooked = 42,
  OverlayActive = 43,
  OverlayNotActive = 44,
  DmsdNotFound = 45,
  NoWriteAcknowledge = 46,
  NoAddressAcknowledge = 47,
  NoDataAcknowledge = 48,
  SubAddressNotZero = 49,
  I2cWriteTimeout = 50,
  I2cReadTimeout = 51,
  IllegalShadowAddress = 52,
  Undefined = 53,
};

constexpr bool Failed(Status status) { return status != Status::Ok; }

// For steps that all run, in the order written, whatever the earlier ones returned.
constexpr Status FirstFailure(std::initializer_list<Status> results) {
  for (const Status result : results) {
    if (Failed(result)) return result;
  }
  return Status::Ok;
}

struct ErrorTableEntry {
  const char* text;
  ErrorCode code;
};

const ErrorTableEntry& GetErrorTableEntry(Status status);

inline int PendingError(const DeviceHandle& handle) {
  return handle.errorCode & KD_ERROR_CODE_MASK;
}
inline const char* ErrorText(const DeviceHandle& handle) {
  return handle.errorText ? handle.errorText : "";
}

void SetErrorText(DeviceHandle& handle, const char* text);
void ClearError(DeviceHandle& handle);

// The three setters change nothing while an error is pending.
void SetErrorIfNone(DeviceHandle& handle, ErrorCode code, const char* text = nullptr);
KD_PRINTF(3) void SetErrorFmt(DeviceHandle& handle, ErrorCode code, const char* format, ...);
// The text is "<context> - <the table's text>", also for Status::Ok, which stores code 0 with it.
KD_PRINTF(3) void SetTableError(DeviceHandle& handle, Status status, const char* context, ...);
// What a caller does with a result: a failure goes to SetTableError, a success leaves the handle
// alone, text and all.
KD_PRINTF(3) void ReportFailure(DeviceHandle& handle, Status status, const char* context, ...);

}  // namespace kd
