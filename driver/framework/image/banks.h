// Banks: numbered views of image memory.
//
// 0 to 5 are the planes of the two fields as they were last programmed, 6 to 29 fixed views of
// those, and 30 to 49 the host's own.
#pragma once

#include <cstdint>
#include <optional>

#include "driver/framework/board/board_data.h"

namespace kd {

// The fixed views that image files treat apart.
constexpr int kBank16Bit = 6;
constexpr int kBank24Bit = 11;

void InitBankTable(BoardData& data);

// Nothing when the bank is not defined; GetBank sets error 23 then.
std::optional<BankEntry> FindBank(const DeviceHandle& handle, int bank);
std::optional<BankEntry> GetBank(DeviceHandle& handle, int bank);

// The address of pixel (x, y), provided that `rows` rows of `rowBytes` bytes from there on lie
// inside the bank's memory. Otherwise null.
uint8_t* BankPixelAdr(const BankEntry& bank, int32_t x, int32_t y, int64_t rowBytes, int32_t rows);

// False when the bytes begin in the board's capture buffer or display and run beyond its end.
bool StaysInImageMemory(const DeviceHandle& handle, const uint8_t* address, uint32_t bytes);

void DefineBank(DeviceHandle& handle, uint16_t bank, uint32_t address, int32_t pitch,
                uint16_t stride, uint16_t size);
// Banks 0 to 29 share one result record, which the next call overwrites.
BankAccess* GetBankDefPtr(DeviceHandle& handle, uint16_t bank);

}  // namespace kd
