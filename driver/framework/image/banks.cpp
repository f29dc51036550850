#include "driver/framework/image/banks.h"

#include <algorithm>

namespace kd {
namespace {

constexpr int kSpaceCount = 6;
constexpr int kResultBank = 29;
constexpr int kFirstUserBank = 30;

struct BankView {
  uint16_t space;
  uint16_t offset;
  uint16_t stride;
  uint16_t size;
};

// The banks behind these are empty views of space 0.
constexpr BankView kBankTemplate[kResultBank] = {
    {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0},  // the spaces themselves
    {3, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0, 0},  //
    {0, 0, 2, 2},                              // 6: 16-bit pixels
    {0, 0, 4, 4},                              // 7: 32-bit pixels
    {0, 2, 4, 1}, {0, 1, 4, 1}, {0, 0, 4, 1},  // 8 to 10: their red, green and blue
    {0, 0, 4, 3},                              // 11: their three colour bytes
    {0, 0, 2, 2},                              // 12: 16-bit pixels
    {0, 0, 2, 1}, {0, 1, 2, 1},                // 13, 14: their low and high byte
    {0, 0, 1, 1}, {2, 0, 1, 1}, {4, 0, 1, 1},  // 15 to 17: the bytes of the three planes
    {0, 0, 2, 2},                              // 18: 16-bit pixels
};

// Addresses are computed as numbers: until it is checked, one may point anywhere.
uint8_t* Offset(const uint8_t* address, int64_t bytes) {
  return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(address) +
                                    static_cast<uintptr_t>(bytes));
}

uint32_t OffsetIn(const MemoryDescriptor& memory, const uint8_t* address) {
  return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(memory.linear);
}

std::optional<BankEntry> ViewOfSpace(const DeviceHandle& handle, int bank) {
  const HardwareResources* hardware = FindHardware(handle);
  if (!hardware || bank == kResultBank) return std::nullopt;
  BankView view = kBankTemplate[bank];
  const PlaneDescriptor& plane = hardware->planeSet[view.space];
  if (!plane.target) return std::nullopt;
  if (bank < kSpaceCount) view.stride = view.size = plane.pixelSize >> kPixelSizeShift;
  return BankEntry{{Offset(plane.target->linear, plane.start + view.offset),
                    static_cast<uint32_t>(plane.bytesPerLine), view.stride, view.size},
                   plane.target};
}

const MemoryDescriptor* DisplayMemory(const HardwareResources& hardware) {
  return hardware.displaySurface ? &hardware.displaySurface->memory.Area() : nullptr;
}

}  // namespace

// The fixed views are in the table for the bank selection, which reads their strides there.
void InitBankTable(BoardData& data) {
  data.banks = {};
  for (int bank = 0; bank < kResultBank; ++bank) {
    const BankView& view = kBankTemplate[bank];
    data.banks[bank].access = {Offset(nullptr, view.space << 16 | view.offset), 0, view.stride,
                               view.size};
  }
}

std::optional<BankEntry> FindBank(const DeviceHandle& handle, int bank) {
  if (bank < 0 || bank >= kBankCount) return std::nullopt;
  if (bank < kFirstUserBank) return ViewOfSpace(handle, bank);
  const BoardData* data = FindBoardData(handle);
  if (!data || data->banks[bank].access.pixelSize == 0) return std::nullopt;
  return data->banks[bank];
}

std::optional<BankEntry> GetBank(DeviceHandle& handle, int bank) {
  const std::optional<BankEntry> found = FindBank(handle, bank);
  if (!found) {
    const char* reason = bank < kFirstUserBank ? "space undefined" : "bank undefined";
    if (bank < 0 || bank >= kBankCount) reason = "illegal area";
    SetErrorFmt(handle, ErrorCode::OutOfRange, "GetBank(..,%d!,..), %s", bank, reason);
  }
  return found;
}

uint8_t* BankPixelAdr(const BankEntry& bank, int32_t x, int32_t y, int64_t rowBytes, int32_t rows) {
  // A host's bank may run upwards.
  const int64_t pitch = static_cast<int32_t>(bank.access.linePitch);
  const int64_t pixel = int64_t{x} * bank.access.pixelStride + y * pitch;
  if (bank.memory) {
    const int64_t firstRow = OffsetIn(*bank.memory, bank.access.address) + pixel;
    const int64_t lastRow = firstRow + (rows - 1) * pitch;
    if (std::min(firstRow, lastRow) < 0) return nullptr;
    if (std::max(firstRow, lastRow) + rowBytes > bank.memory->length) return nullptr;
  }
  return Offset(bank.access.address, pixel);
}

bool StaysInImageMemory(const DeviceHandle& handle, const uint8_t* address, uint32_t bytes) {
  const HardwareResources* hardware = FindHardware(handle);
  if (!hardware) return true;
  const auto leaves = [&](const MemoryDescriptor* memory) {
    const uint32_t offset = memory ? OffsetIn(*memory, address) : 0;
    return memory && offset < memory->length && bytes > memory->length - offset;
  };
  return !leaves(&hardware->captureBuffer.Area()) && !leaves(DisplayMemory(*hardware));
}

void DefineBank(DeviceHandle& handle, uint16_t bank, uint32_t address, int32_t pitch,
                uint16_t stride, uint16_t size) {
  constexpr uint32_t kAbsolute = 1;
  if (bank < kFirstUserBank || bank >= kBankCount) {
    return SetErrorFmt(handle, ErrorCode::IllegalArgument, "DefineBank(,%d!,,)", bank);
  }
  const MemoryDescriptor* memory = nullptr;
  if (!(address & kAbsolute)) {
    const HardwareResources* hardware = FindHardware(handle);
    if (!hardware) return SetTableError(handle, Status::RegisterBaseUndefined, "DefineBank");
    memory =
        address & KD_TARGET_DISPLAY ? DisplayMemory(*hardware) : &hardware->captureBuffer.Area();
    if (!memory) return SetTableError(handle, Status::VideoBufferUndefined, "DefineBank");
  }
  uint8_t* start = memory ? Offset(memory->linear, address & ~KD_TARGET_DISPLAY)
                          : Offset(nullptr, address & ~kAbsolute);
  DataOf(handle).banks[bank] = {{start, static_cast<uint32_t>(pitch), stride, size}, memory};
}

BankAccess* GetBankDefPtr(DeviceHandle& handle, uint16_t bank) {
  if (bank >= kBankCount) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument, "GetBankDefPtr(,%d!)", bank);
    return nullptr;
  }
  const std::optional<BankEntry> found = GetBank(handle, bank);
  if (!found) return nullptr;
  BankEntry& result = DataOf(handle).banks[std::max<int>(bank, kResultBank)];
  result = *found;
  return &result.access;
}

}  // namespace kd
