#include "driver/framework/device/board_info.h"

#include "driver/framework/base/platform.h"
#include "driver/framework/base/shared_section.h"
#include "driver/framework/bridge/control.h"
#include "driver/framework/bridge/eeprom_i2c.h"
#include "driver/framework/bridge/memory.h"
#include "driver/framework/device/eeprom.h"

namespace kd {
namespace {

constexpr int32_t kNoContext = -100;
constexpr int32_t kMaxBoards = 32;

struct ScanHit {
  PciLocation location;
  uint32_t baseAddress;
};

BoardInfoCacheEntry* CacheEntry(int32_t board) {
  return board >= 0 && board < kCachedBoards ? &sharedSection.boards[board] : nullptr;
}

int32_t ScanPciBoards(void* context, ScanHit (&hits)[kMaxBoards]) {
  constexpr int kBuses = 16;
  constexpr int kSlots = 32;
  int32_t count = 0;
  ForEachPciDevice(context, kBuses, kSlots, [&](PciLocation at, const OsPciHeader& header) {
    if (IsBridge(header)) hits[count++] = {at, BaseAddressOf(header.baseAddresses[0])};
    return count < kMaxBoards;
  });
  return count;
}

// Returns the board's location word or, when there is no such board, minus the number of boards.
int32_t ReadBoardInfoDirect(int32_t board, BoardInfoRecord& record) {
  constexpr uint32_t kMappedBytes = 1024;
  void* context = osGetContext();
  if (!context) return kNoContext;
  ScanHit hits[kMaxBoards];
  const int32_t count = ScanPciBoards(context, hits);
  if (board < 0 || board >= count) return -count;

  const ScanHit& hit = hits[board];
  MappedMemory registers;
  // A bridge that the system gave no address has no registers to reach; at 0 there is memory.
  const bool placed = hit.location.Word() != 0 && hit.baseAddress != 0;
  if (placed && registers.Map(hit.baseAddress, kMappedBytes)) {
    uint8_t* window = registers.Area().linear;
    BindRegisterHooks();
    WriteRegister32(AddressOf(window, Register::CAPTURE),
                    kCaptureRange | kCaptureFifo | kCaptureVideoOn);
    EepromI2CRead(window, kEepromDevice, 0, {reinterpret_cast<uint8_t*>(&record), sizeof record});
    record.reserved0 = 0;
  }
  return hit.location.Word();
}

// Two processes must not drive a board's serial lines at once. A flag that stays set is that of a
// process which died.
void WaitForInitialisations() {
  constexpr int kRounds = 300;
  constexpr uint32_t kRoundMilliseconds = 100;
  for (int round = 0; round < kRounds && sharedSection.initInProgress; ++round) {
    platform::Sleep(kRoundMilliseconds);
  }
}

}  // namespace

void CacheBoardInfo(int32_t board, const BoardInfoRecord& record, PciLocation location) {
  BoardInfoCacheEntry* entry = CacheEntry(board);
  if (!entry) return;
  entry->record = record;
  entry->record.reserved0 = 0;
  entry->bus = location.bus;
  entry->slot = location.slot;
  entry->valid = 1;
}

extern "C" int KD_STDCALL kdGetBoardInfo(int board, BoardInfoRecord* record) {
  WaitForInitialisations();
  BoardInfoRecord found{};
  int32_t result = 0;
  if (const BoardInfoCacheEntry* entry = CacheEntry(board); entry && entry->valid) {
    found = entry->record;
    result = entry->bus * 256 + entry->slot;
  } else {
    result = ReadBoardInfoDirect(board, found);
    if (result > 0) CacheBoardInfo(board, found, PciLocation::FromWord(result));
  }
  CopyText(found.driverDate, kDriverDate);
  if (record) *record = found;
  return result;
}

}  // namespace kd
