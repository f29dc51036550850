// Connecting a board's interrupt and waiting for it.
#include <algorithm>

#include "standins/osport32/layer/exports.h"

namespace kdsim {
namespace {

// One call of osWaitInterrupt(). It holds an id and a generation instead of pointers, because the
// connection and the whole machine can go away whenever Run() gives the lock up.
class Wait {
 public:
  Wait(int32_t id, uint32_t events, uint32_t milliseconds)
      : id_(id), events_(events ? events : UINT32_MAX) {
    const Locked computer;
    generation_ = computer->generation;
    ++computer->interruptWaiters;
    // An empty deadline means no limit, so 0 must not be stored as a time already reached. The
    // product is 64 bits wide and cannot overflow.
    if (milliseconds) deadline_ = computer->now + milliseconds * kMillisecond;
    // Events are told by a change from these counts, so one that came before the call does not end
    // the wait. ConnectedBoard() compares `generation_`, which must be set by now.
    if (const Board* board = ConnectedBoard(*computer)) seen_ = board->bridge.Interrupts();
  }
  ~Wait() {
    const Locked computer;
    // A wait that outlasts its machine leaves the new machine's count alone.
    if (computer->generation == generation_) --computer->interruptWaiters;
  }
  Wait(const Wait&) = delete;
  Wait& operator=(const Wait&) = delete;

  // Goes from one event of the board to the next, and gives the lock up in between.
  uint32_t Run() {
    for (;;) {
      bool stalled = false;
      {
        const Locked computer;
        Board* board = ConnectedBoard(*computer);
        if (!board) return 0;
        // Looks before it moves the clock, since another thread may have brought an event about
        // while the lock was free.
        if (const uint32_t events = TakeEvents(board->bridge)) return events;
        if (deadline_ && computer->now >= *deadline_) return 0;
        // Without a deadline and with no wanted event ahead, there is no time to jump to. The wait
        // then sleeps until another thread changes the board or disconnects.
        stalled = !deadline_ && !board->WillRaise(events_);
        if (!stalled) {
          computer->AdvanceTo(std::min(board->NextEventTime(), deadline_.value_or(UINT64_MAX)));
          if (const uint32_t events = TakeEvents(board->bridge)) return events;
        }
      }
      // Stands outside the block because the lock must be released here.
      stalled ? SleepMilliseconds(1) : Lock::LetOthersIn();
    }
  }

 private:
  Board* ConnectedBoard(Computer& computer) const {
    const Item* connection = computer.ledger.FindId(id_, Kind::Interrupt);
    if (!connection || computer.generation != generation_ || Lock::Abandoned()) return nullptr;
    return computer.boards[connection->board].get();
  }

  uint32_t TakeEvents(Bridge& bridge) const {
    uint32_t events = 0;
    for (int event = 0; event < Bridge::kEventCount; ++event) {
      // The shift binds before the mask: with `events_` 6 and changes in events 0 and 1, the
      // result is 2. Event 0 is then not acknowledged either.
      if (bridge.Interrupts()[event] != seen_[event]) events |= events_ & 1 << event;
    }
    bridge.Acknowledge(events);
    return events;
  }

  int32_t id_;
  uint32_t events_;
  uint32_t generation_ = 0;
  std::optional<Nanoseconds> deadline_;
  Bridge::EventCounts seen_{};
};

}  // namespace

OS_EXPORT(int32_t)
osConnectInterrupt(void* module, uint32_t /*deviceType*/, uint32_t bus, uint32_t slot) {
  const Locked computer;
  const int board = computer->BoardAt(bus, slot);
  if (!computer->ledger.Check(module, Kind::Module, __func__) || board < 0 ||
      computer->faults.noInterrupt || computer->faults.kernelNotRunning) {
    return 0;
  }
  Item* connection = computer->ledger.Open(Kind::Interrupt);
  if (!connection) return 0;
  connection->board = board;
  return connection->id;
}

OS_EXPORT(void) osDisconnectInterrupt(void* module, int32_t id) {
  const Locked computer;
  Ledger& ledger = computer->ledger;
  // A bad module is noted, but the connection is closed all the same. A wait on this id finds it
  // gone at its next turn and returns 0.
  ledger.Check(module, Kind::Module, __func__);
  if (Item* item = ledger.Check(ledger.FindId(id, Kind::Interrupt), Kind::Interrupt, __func__)) {
    ledger.Close(*item);
  }
}

// `events` 0 takes any that is enabled, `milliseconds` 0 sets no limit. Returns the events that
// came; 0 when the time is up or the interrupt is disconnected, even just before the call.
OS_EXPORT(uint32_t)
osWaitInterrupt(void* module, int32_t id, uint32_t events, uint32_t milliseconds,
                uint32_t /*reserved*/) {
  // The temporary gives the lock up at the end of the condition, before Run() starts to take it
  // and release it.
  if (!Locked()->ledger.Check(module, Kind::Module, __func__)) return 0;
  return Wait(id, events, milliseconds).Run();
}

}  // namespace kdsim
