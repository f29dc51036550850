/*
 * Carries a test's requests to the simulated computer and brings back what it holds. Calls about
 * one board go through LockedBoard, which takes the lock before it looks the board up and keeps it
 * as long as it lives; calls about the whole machine use Locked. Install() puts a new computer in
 * place of the one that the other calls work on. Results are built under the lock and returned by
 * value, so other threads cannot change them afterwards. Memory() is different: it returns a
 * pointer into a block that drivers share.
 */
#include "standins/osport32/machine.h"

#include <algorithm>

#include "standins/osport32/boards/digitizer_board.h"
#include "standins/osport32/layer/computer.h"

namespace kdsim {
namespace {

// Holds the lock and leads to a board. An exception could not cross the library's border, so asking
// for a board that is not there ends the process.
template <typename Type = Board>
class LockedBoard {
 public:
  // A bad index, negative ones included, makes at() throw, and a board of another type makes the
  // cast to a reference throw. `noexcept` turns both into the end of the process.
  explicit LockedBoard(int index) noexcept
      : board_(dynamic_cast<Type&>(*computer_->boards.at(index))) {}
  Type* operator->() const { return &board_; }

 private:
  // Must stay before `board_`: members are initialised in this order, and the lock has to be held
  // when the board is looked up.
  Locked computer_;
  Type& board_;
};

using LockedDigitizer = LockedBoard<DigitizerBoard>;

std::vector<uint8_t> Copy(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

void Install(const Machine& machine) {
  const Lock lock;
  Computer::Replace(machine);
}

void SetFaults(const Faults& faults) { Locked()->faults = faults; }

Nanoseconds Now() { return Locked()->now; }
void Step(Nanoseconds duration) { Locked()->Advance(duration); }
void SetFreeRunning(bool on) { Locked()->freeRunning = on; }
void SetAccessCost(Nanoseconds cost) { Locked()->accessCost = cost; }

void SetCamera(int board, Camera camera) { LockedBoard(board)->SetCamera(camera); }
void Trigger(int board) { LockedDigitizer(board)->acquisition.Trigger(); }
void SetDigitalInput(int board, bool high) {
  LockedDigitizer { board } -> digitalInput = high;
}
void SetLcaStatus(int board, uint16_t register1, uint16_t register2) {
  LockedDigitizer(board)->acquisition.SetStatus(register1, register2);
}

BoardState Inspect(int board) { return LockedBoard(board)->Snapshot(); }
std::vector<uint8_t> TimingRam(int board, int ram) {
  return Copy(LockedDigitizer(board)->acquisition.Ram(ram));
}
std::vector<uint8_t> LookUpTable(int board, int channel) {
  return Copy(LockedBoard(board)->Table(channel));
}

std::vector<CapturedField> CapturedFields(int board) {
  return LockedBoard(board)->Captured().Copy();
}
// The swap leaves the old callback in the parameter, so it is destroyed after this statement's
// lock is gone.
void OnField(std::function<void(const FieldEvent&)> callback) { Locked()->onField.swap(callback); }

uint8_t* Memory(uint32_t physical, uint32_t size) {
  const Locked computer;
  const Item* block = computer->ledger.Holding(physical, size);
  // For a block at 0x04000000, address 0x04000100 gives its bytes plus 0x100. The caller must not
  // use the pointer once the block is freed.
  return block ? block->bytes + (physical - block->physical) : nullptr;
}

void StartTrace(int board) { LockedBoard(board)->bridge.StartTrace(); }
void StopTrace(int board) { LockedBoard(board)->bridge.StopTrace(); }
std::vector<RegisterWrite> RegisterWrites(int board) {
  return LockedBoard(board)->bridge.TracedWrites().Copy();
}

std::vector<Transfer> Transfers(int board) {
  const LockedBoard locked(board);
  std::vector<Transfer> transfers;
  for (const auto& byte : locked->bridge.Bus().TracedBytes()) {
    // An address opens a new transfer and then falls through, so it is also the first byte of it.
    // A repeated start therefore gives a transfer of its own.
    if (byte.isAddress) transfers.push_back({byte.time, byte.hardware, byte.prst, {}, {}});
    // Bytes traced before the first address belong to no transfer and are dropped; back() needs
    // one to exist.
    if (transfers.empty()) continue;
    transfers.back().bytes.push_back(byte.value);
    transfers.back().acknowledged.push_back(byte.acknowledged);
  }
  return transfers;
}

std::string LinesAsVcd(int board) {
  constexpr Nanoseconds kTimescale = 100;
  const LockedBoard locked(board);
  const auto& changes = locked->bridge.Bus().LineChanges();
  std::string text =
      "$timescale 100 ns $end\n$scope module i2c $end\n"
      "$var wire 1 c scl $end\n$var wire 1 d sda $end\n$upscope $end\n$enddefinitions $end\n";
  uint64_t stamp = 0;
  for (const auto& change : changes) {
    // Stamps count 100 ns units from the first change and must rise, even for changes within one
    // unit. Changes at 0, 40 and 500 ns get 0, 1 and 5.
    stamp = std::max(stamp, (change.time - changes.begin()->time) / kTimescale);
    text += '#' + std::to_string(stamp++) + (change.clock ? "\n1c" : "\n0c") +
            (change.data ? "\n1d\n" : "\n0d\n");
  }
  // The closing stamp gives the last state a length of one unit. Without changes it is #0.
  return text + '#' + std::to_string(stamp) + '\n';
}

HandedOut Outstanding() {
  const Locked computer;
  if (!Computer::Exists()) return {};
  const auto count = [&](Kind kind) -> int {
    return std::ranges::count(computer->ledger.Items(), kind, &Item::kind);
  };
  // Filled by position, in the order of HandedOut's fields. All are int, so the compiler would not
  // notice two that are swapped.
  return {count(Kind::Module),  count(Kind::DmaBlock), count(Kind::Mapping),
          count(Kind::Surface), count(Kind::Timer),    count(Kind::Interrupt)};
}

int InterruptWaiters() { return Locked()->interruptWaiters; }
OpenRequest LastOpenRequest() { return Locked()->lastOpen; }
uint32_t LastSurfaceFlags() { return Locked()->lastSurfaceFlags; }

std::vector<std::string> Violations() {
  const Locked computer;
  std::vector<std::string> texts;
  if (!Computer::Exists()) return texts;
  for (const auto& text : computer->ledger.Violations()) texts.emplace_back(text.data());
  return texts;
}

}  // namespace kdsim
