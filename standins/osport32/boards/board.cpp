#include "standins/osport32/boards/board.h"

#include <cstring>

namespace kdsim {
namespace {

constexpr Nanoseconds kField50Hz = 20 * kMillisecond;
constexpr Nanoseconds kField60Hz = 16683 * kMicrosecond;
constexpr Nanoseconds kBeginToFirstLine = 1500 * kMicrosecond;
constexpr Nanoseconds kEndToBegin = 200 * kMicrosecond;

constexpr int kFirstSlot = 4;
constexpr uint32_t kFirstBaseAddress = 0xF0000000;
constexpr uint32_t kBaseAddressStep = 0x10000;

struct EepromRecord {
  uint16_t reserved;
  uint16_t deviceType;
  char serial[20];
  char revision[6];
  char boardType[28];
  char rest[58];
};
static_assert(sizeof(EepromRecord) == 116 && offsetof(EepromRecord, boardType) == 30);

const char* TypeText(BoardType type) {
  if (type == BoardType::Lx) return "TessrLX";
  if (type == BoardType::LxVs) return "TessrLXvs";
  return type == BoardType::Dx ? "TessrDX" : "TessrZETA";
}

// A text that fills its field has no terminator.
EepromRecord MakeRecord(const BoardSetup& setup, int index) {
  EepromRecord record{};
  record.deviceType = setup.deviceType;
  const std::string number = std::to_string(index + 1);
  setup.serial.value_or("KD" + std::string(9 - number.size(), '0') + number)
      .copy(record.serial, sizeof record.serial);
  setup.revision.copy(record.revision, sizeof record.revision);
  setup.typeText.value_or(TypeText(setup.type)).copy(record.boardType, sizeof record.boardType);
  return record;
}

}  // namespace

Board::Board(Surroundings& around, const BoardSetup& setup, int index)
    : bridge(around, state,
             setup.baseAddress.value_or(kFirstBaseAddress + kBaseAddressStep * index), setup.irq),
      around_(around),
      index_(index),
      bus_(setup.bus),
      slot_(setup.slot.value_or(kFirstSlot + index)),
      eeprom_(around, state.eeprom),
      nextEvent_(around.now + kEndToBegin) {
  if (setup.eeprom == EepromKind::Absent || setup.type == BoardType::LxA) return;
  bridge.Bus().Attach(Eeprom::kAddress, eeprom_);
  bridge.Bus().Attach(Eeprom::kAddress | I2cBus::kRead, eeprom_);
  state.eeprom.fill(0xFF);
  if (setup.eeprom == EepromKind::Programmed) {
    const EepromRecord record = MakeRecord(setup, index);
    std::memcpy(state.eeprom.data(), &record, sizeof record);
  }
}

std::optional<FieldEvent> Board::RunEvent() {
  if (phase_ == FieldPhase::Begin) {
    odd_ = fields_ % 2;
    frame_ = fields_++ / 2;
    at60Hz_ = camera_ == Camera::Matching ? SetFor60Hz() : camera_ == Camera::Hz60;
  }
  FieldEvent event{.board = index_, .phase = phase_, .frame = frame_, .odd = odd_};
  Schedule();
  if (around_.faults.noSync) return std::nullopt;

  if (event.phase == FieldPhase::Begin) {
    bridge.BeginField(odd_, Offers(odd_));
    BeginField();
  } else if (event.phase == FieldPhase::FirstLine) {
    bridge.FirstLine(*this);
  } else if (!around_.faults.captureNeverEnds) {
    event.captured = bridge.EndField(*this, frame_);
    if (event.captured) captured_.Add(*event.captured);
    EndField();
  }
  return event;
}

void Board::Schedule() {
  if (phase_ == FieldPhase::Begin) {
    phase_ = FieldPhase::FirstLine;
    nextEvent_ += kBeginToFirstLine;
  } else if (phase_ == FieldPhase::FirstLine) {
    phase_ = FieldPhase::End;
    nextEvent_ += (at60Hz_ ? kField60Hz : kField50Hz) - kBeginToFirstLine - kEndToBegin;
  } else {
    phase_ = FieldPhase::Begin;
    nextEvent_ += kEndToBegin;
  }
}

// Every field's begin is an event, but only a captured field's end.
bool Board::WillRaise(uint32_t events) const {
  if (around_.faults.noSync) return false;
  events &= bridge.EnabledEvents();
  const auto willEnd = [&](Bridge::Event event, bool odd) {
    return (events & 1 << event) && !around_.faults.captureNeverEnds &&
           (bridge.Capturing(odd) || (bridge.Wants(odd) && Offers(odd)));
  };
  return (events & 1 << Bridge::kFieldBegin) || willEnd(Bridge::kEvenEnd, false) ||
         willEnd(Bridge::kOddEnd, true);
}

BoardState Board::Snapshot() const {
  BoardState snapshot = state;
  for (size_t i = 0; i < snapshot.registers.size(); ++i) snapshot.registers[i] = bridge.Read(4 * i);
  return snapshot;
}

}  // namespace kdsim
