/*
 * Builds the one machine, replaces it and moves its time on. Time comes from two sides, callers of
 * Advance() and the thread in RunClock(), and both end in RunEvents() once the earliest board
 * event is due. A machine comes from Replace() or, failing that, from the environment; with
 * neither, a single guessed board stands in until ExpectDeviceType() settles its type.
 */
#include "standins/osport32/layer/computer.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace kdsim {
namespace {

constexpr Nanoseconds kNever = UINT64_MAX;

struct Model {
  std::string_view name;
  BoardType type;
  uint16_t deviceType;
  decltype(&MakeZetaBoard) make;
};
// FindModel() takes the first match, so the order decides where rows share a device type: 0x70
// finds lx, not lxvs or lxa.
constexpr Model kModels[] = {
    {"zeta", BoardType::Zeta, 0x80, MakeZetaBoard},
    {"zeta-nomsvp", BoardType::ZetaNoMsvp, 0x80, MakeZetaBoard},
    {"lx", BoardType::Lx, 0x70, MakeLxBoard},
    {"lxvs", BoardType::LxVs, 0x70, MakeLxBoard},
    {"lxa", BoardType::LxA, 0x70, MakeLxBoard},
    {"dx", BoardType::Dx, 0x60, MakeDxBoard},
};

// Stands for no board at all, so that a list can be empty.
constexpr std::string_view kNoBoard = "none";

const Model* FindModel(auto key, auto member) {
  const Model* model = std::ranges::find(kModels, key, member);
  return model == std::end(kModels) ? nullptr : model;
}

// A stalled or overworked process slows the clock down rather than making it leap.
void RunClock() {
  constexpr uint32_t kRoundMilliseconds = 4;
  constexpr Nanoseconds kLongestStep = 16 * kMillisecond;
  for (;;) {
    const Nanoseconds realStart = RealNanoseconds();
    // The lock is held only while these two are read, not through the sleep below.
    const auto [generation, start] = [] {
      const Locked computer;
      return std::pair(computer->generation, computer->now);
    }();
    SleepMilliseconds(kRoundMilliseconds);
    const Nanoseconds step = std::min(RealNanoseconds() - realStart, kLongestStep);
    const Locked computer;
    // A machine that was replaced during the sleep must not get the old one's time. AdvanceTo()
    // adds only what is missing: if callers have already moved the clock 3 ms past the start, a
    // step of 5 ms adds 2.
    if (computer->freeRunning && computer->generation == generation) {
      computer->AdvanceTo(start + step);
    }
  }
}

}  // namespace

Computer::Computer(const Machine& machine)
    : accessCost(machine.accessCost),
      freeRunning(machine.freeRunning),
      firstTick(machine.firstTick),
      display(machine.display) {
  for (const BoardSetup& setup : machine.boards) {
    // The size is read before the board is appended, so each board's number is its index in the
    // list.
    boards.push_back(FindModel(setup.type, &Model::type)->make(*this, setup, std::ssize(boards)));
  }
}

Computer& Computer::Replace(const Machine& machine) {
  // The new machine is complete before it becomes current, and the old one lives until this
  // function returns.
  const std::unique_ptr<Computer> old(std::exchange(current_, new Computer(machine)));
  if (old) {
    current_->generation = old->generation + 1;
  } else {
    // Only the first machine starts the thread, which then serves all later ones.
    StartDaemon(RunClock);
  }
  return *current_;
}

Computer& Computer::BuildFromEnvironment() {
  const std::string list = EnvironmentVariable("KDSIM_BOARDS").value_or("");
  if (list.empty()) {
    Computer& computer = Replace({.boards = {{.type = BoardType::Zeta}}});
    computer.guessedType_ = BoardType::Zeta;
    return computer;
  }

  Machine machine;
  std::vector<std::string_view> unknown;
  for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
    end = list.find(',', start);
    // In the last round end is npos, and substr cuts the excessive length to what is left. An
    // empty name, as after a trailing comma, ends up among the unknown ones.
    const std::string_view name = std::string_view(list).substr(start, end - start);
    if (const Model* model = FindModel(name, &Model::name)) {
      machine.boards.push_back({.type = model->type});
    } else if (name != kNoBoard) {
      unknown.push_back(name);
    }
  }
  // The violations below go into the new machine's own ledger, so it has to exist first.
  Computer& computer = Replace(machine);
  std::string names;
  for (const Model& model : kModels) names.append(model.name).append(", ");
  names.append(kNoBoard);
  for (const std::string_view name : unknown) {
    computer.ledger.Violation("unknown board '%.*s' in KDSIM_BOARDS; the boards are %s",
                              static_cast<int>(name.size()), name.data(), names.c_str());
  }
  return computer;
}

void Computer::ExpectDeviceType(uint16_t deviceType) {
  const Model* model = FindModel(deviceType, &Model::deviceType);
  if (!guessedType_ || !model || model->type == guessedType_) return;
  // With a module open, a driver is already using the board, so it stays as it is.
  if (std::ranges::count(ledger.Items(), Kind::Module, &Item::kind) > 0) return;
  guessedType_ = model->type;
  // The window may point to the bridge of the board that the next line destroys.
  lastWindow = {};
  boards[0] = model->make(*this, {.type = model->type}, 0);
  // Makes the next Advance() call RunEvents(), which asks the new board for its event time.
  nextEvent_ = 0;
}

// Time that a callback spends in the layer passes, but brings on no event before it returns.
void Computer::RunEvents() {
  const Nanoseconds target = now;
  Nanoseconds reached = 0;
  // An Advance() from within a callback then finds nothing due and does not enter this loop again.
  nextEvent_ = kNever;
  while (!boards.empty() && !Lock::Abandoned()) {
    Board& board = **std::ranges::min_element(boards, {}, &Board::NextEventTime);
    if (board.NextEventTime() > target) {
      nextEvent_ = board.NextEventTime();
      break;
    }
    // Sets the clock back to the event's own time, but never to before the end of the last
    // callback. With a target of 100, an event at 40 whose callback takes 10 leaves 50, so one due
    // at 45 runs at 50.
    now = std::max(reached, board.NextEventTime());
    const auto event = board.RunEvent();
    if (event && onField) onField(*event);
    reached = now;
  }
  // Callbacks may have run past the target, and that time is kept.
  now = std::max(reached, target);
}

int Computer::BoardAt(uint32_t bus, uint32_t slot) const {
  for (int i = 0; i < std::ssize(boards); ++i) {
    if (boards[i]->IsAt(bus, slot)) return i;
  }
  return -1;
}

// Without boards this is 0, just as when all of them are on bus 0.
uint32_t Computer::LastBus() const {
  uint32_t last = 0;
  for (const auto& board : boards) last = std::max(last, board->BusNumber());
  return last;
}

}  // namespace kdsim
