// What every board has: the bridge, the EEPROM, and a camera that sends one field after the other.
#pragma once

#include <memory>
#include <span>

#include "standins/osport32/chips/bridge.h"
#include "standins/osport32/chips/eeprom.h"

namespace kdsim {

class Board : public FrontEnd {
 public:
  Board(Surroundings& around, const BoardSetup& setup, int index);

  Nanoseconds NextEventTime() const { return nextEvent_; }
  // Nothing while there is no sync.
  std::optional<FieldEvent> RunEvent();
  // Whether one of these events will come if nobody changes anything.
  bool WillRaise(uint32_t events) const;

  bool IsAt(uint32_t bus, uint32_t slot) const { return bus == bus_ && slot == slot_; }
  uint32_t BusNumber() const { return bus_; }
  void SetCamera(Camera camera) { camera_ = camera; }
  BoardState Snapshot() const;
  const Journal<CapturedField>& Captured() const { return captured_; }
  virtual std::span<const uint8_t> Table(int /*channel*/) const { return {}; }

  BoardState state;
  Bridge bridge;
  // What a mapping of the registers points at. It is not connected to the bridge.
  std::array<uint32_t, Bridge::kWindowSize / 4> window{};

 protected:
  virtual bool SetFor60Hz() const = 0;
  virtual bool Offers(bool /*odd*/) const { return true; }
  virtual void BeginField() {}
  virtual void EndField() {}

  bool Odd() const { return odd_; }
  bool At60Hz() const { return at60Hz_; }

  Surroundings& around_;

 private:
  void Schedule();

  int index_;
  uint32_t bus_;
  uint32_t slot_;
  Eeprom eeprom_;
  Camera camera_ = Camera::Matching;
  bool at60Hz_ = false;
  uint32_t fields_ = 0;  // begun so far
  uint32_t frame_ = 0;
  bool odd_ = false;
  FieldPhase phase_ = FieldPhase::Begin;  // of the next event
  Nanoseconds nextEvent_;
  Journal<CapturedField> captured_;
};

std::unique_ptr<Board> MakeZetaBoard(Surroundings& around, const BoardSetup& setup, int index);
std::unique_ptr<Board> MakeLxBoard(Surroundings& around, const BoardSetup& setup, int index);
std::unique_ptr<Board> MakeDxBoard(Surroundings& around, const BoardSetup& setup, int index);

}  // namespace kdsim
