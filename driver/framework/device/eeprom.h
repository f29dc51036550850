// The board's EEPROM: 128 bytes for the board record, then 128 for the user.
#pragma once

#include <cstdint>

#include "tessara.h"

namespace kd {

// As in "Oct  6 2005".
extern const char kDriverDate[sizeof(BoardInfoRecord::driverDate)];

// Addresses count from the start of the user area; 0xC3xx reaches the record area.
void ReadEEPROM(DeviceHandle& handle, uint16_t address, uint16_t count, void* buffer);
void WriteEEPROM(DeviceHandle& handle, uint16_t address, uint16_t count, const void* data);

// An implausible record comes back empty but for the driver's name and date.
void ReadBoardInfoRecord(DeviceHandle& handle, BoardInfoRecord* record);
// Reads through the ReadEEPROM slot and believes what it gets.
void DefaultBoardInfoRecord(DeviceHandle& handle, BoardInfoRecord* record);

bool BoardTypeMatches(const BoardInfoRecord& record, const char* name);

}  // namespace kd
