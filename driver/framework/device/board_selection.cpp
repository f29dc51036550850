#include "driver/framework/device/board_selection.h"

#include "driver/framework/base/log.h"
#include "driver/framework/base/options.h"

namespace kd {
namespace {

// The location word shares accessPhysical[0] with the memory base.
constexpr uint32_t kBaseBits = 0xFFFF0000;
constexpr uint32_t kAnyFreeBase = 0xFFFF0000;
constexpr uint32_t kWindowSize = 0x10000;

}  // namespace

uint32_t SetMemBase(DeviceHandle& handle, uint16_t location, uint32_t base, uint32_t displayMode) {
  driverOptions.boardNumber = 0;
  handle.accessPhysical[0] = (base & kBaseBits) | location;
  if (displayMode != 0) SetFrameBufferOffset(handle, displayMode);
  return handle.accessPhysical[0];
}

void SetFrameBufferOffset(DeviceHandle& handle, uint32_t displayMode) {
  handle.accessSize[0] = displayMode;
}

void SelBoard(DeviceHandle& handle, int32_t number) {
  driverOptions.boardNumber = number;
  handle.accessPhysical[0] = 0;
  handle.accessSize[0] = 0;
  LogPrint("SelBoard (%d)\n", number);
}

Status TakeBoardSelection(DeviceHandle& handle, OsModule* module, BoardSelection& selection) {
  selection = {.locationWord = static_cast<uint16_t>(handle.accessPhysical[0]),
               .memoryBase = handle.accessPhysical[0] & kBaseBits,
               .displayMode = handle.accessSize[0]};
  if (selection.memoryBase == kAnyFreeBase) {
    // Without a free window the bridge stays where the system put it.
    selection.memoryBase = FindFreeMemoryWindow(module, kWindowSize).value_or(0);
  }
  handle.accessPhysical[0] = selection.memoryBase;

  const int32_t number = std::exchange(driverOptions.boardNumber, 0);
  if (number == 0) return Status::Ok;
  PciLocation location{};
  const Status status = FindBoardNumber(module, number, location);
  selection.locationWord = location.Word();
  return status;
}

extern "C" void KD_STDCALL kdSelBoard(DeviceHandle* handle, int board) {
  driverOptions.boardNumber = board;
  if (handle) SelBoard(*handle, board);
}

}  // namespace kd
