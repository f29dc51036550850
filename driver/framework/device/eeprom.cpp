#include "driver/framework/device/eeprom.h"

#include <algorithm>

#include "driver/framework/base/arithmetic.h"
#include "driver/framework/base/timing.h"
#include "driver/framework/board/board_driver.h"
#include "driver/framework/bridge/eeprom_i2c.h"
#include "driver/framework/commands/slots.h"

namespace kd {
namespace {

constexpr uint16_t kRecordArea = 0xC300;
constexpr int kUserArea = 128;
constexpr int kEepromSize = 256;
constexpr uint32_t kWriteMilliseconds = 30;

bool CheckBoardInfoRecord(const BoardInfoRecord& record) {
  const char* serial = record.serialNumber;
  return IsLetter(serial[0]) && IsLetter(serial[1]) && IsDigit(serial[9]) && IsDigit(serial[10]) &&
         IsDigit(record.revision[0]);
}

void AddDriverInformation(const DeviceHandle& handle, BoardInfoRecord& record) {
  CopyText(record.deviceName, handle.block->deviceName);
  CopyText(record.driverDate, kDriverDate);
}

void PauseAroundRead() {
  if (kBoardDriver.eepromReadPause > 0) WaitTicks(kBoardDriver.eepromReadPause);
}

}  // namespace

const char kDriverDate[] = __DATE__;

void ReadEEPROM(DeviceHandle& handle, uint16_t address, uint16_t count, void* buffer) {
  if (count == 0) return;
  constexpr uint8_t kDevice = kEepromDevice | kI2cRead;
  const bool inRecord = HighByte(address) == HighByte(kRecordArea);
  const uint8_t first = LowByte(inRecord ? address : address + kUserArea);
  const RegisterObject& registers = RegistersOf(handle);
  auto* bytes = static_cast<uint8_t*>(buffer);

  PauseAroundRead();
  // After the first byte the EEPROM counts on by itself.
  Status status = kBoardDriver.i2c.readRegister(registers, kDevice, first, bytes[0]);
  for (int i = 1; i < count && !Failed(status); ++i) {
    status = kBoardDriver.i2c.readDevice(registers, kDevice, bytes[i]);
  }
  ReportFailure(handle, status, "ReadEEPROM");
  PauseAroundRead();
}

void WriteEEPROM(DeviceHandle& handle, uint16_t address, uint16_t count, const void* data) {
  // The EEPROM's address wraps round, into the board record.
  const int first = address == kRecordArea ? 0 : address + kUserArea;
  if (first >= kEepromSize) {
    return SetErrorFmt(handle, ErrorCode::IllegalArgument, "WriteEEPROM($%04x!,%d,)", address,
                       count);
  }
  if (address == kRecordArea && count > kEepromSize) {
    return SetErrorFmt(handle, ErrorCode::IllegalArgument, "WriteEEPROM($%04x,%d!,)", address,
                       count);
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  Status status = Status::Ok;
  for (int i = 0; i < std::min<int>(count, kEepromSize - first) && !Failed(status); ++i) {
    status =
        kBoardDriver.i2c.writeRegister(RegistersOf(handle), kEepromDevice, first + i, bytes[i]);
    WaitTicks(kWriteMilliseconds);
  }
  ReportFailure(handle, status, "WriteEEPROM");
}

void ReadBoardInfoRecord(DeviceHandle& handle, BoardInfoRecord* record) {
  if (!record) return;
  *record = {};
  ReadEEPROM(handle, kRecordArea, sizeof *record, record);
  record->reserved0 = 0;
  if (record->deviceType == 0) record->deviceType = handle.block->deviceType;
  if (!CheckBoardInfoRecord(*record)) *record = {};
  AddDriverInformation(handle, *record);
}

void DefaultBoardInfoRecord(DeviceHandle& handle, BoardInfoRecord* record) {
  if (!record) return;
  *record = {};
  CallSlot<Slot::ReadEEPROM>(handle, kRecordArea, sizeof *record, record);
  record->reserved0 = 0;
  AddDriverInformation(handle, *record);
}

bool BoardTypeMatches(const BoardInfoRecord& record, const char* name) {
  return StartsWithNoCase(FieldText(record.boardType).Get(), name);
}

}  // namespace kd
