#include "standins/osport32/chips/acquisition_lca.h"

namespace kdsim {
namespace {

enum : int {
  kControl = 0,
  kStatus1 = 1,
  kEntryAddress = 2,  // a second status word when read
  kEntryData = 3,     // the capture status while the LCA runs
  kDataPort = 4,
  kClearRequests = 5,
  kClearTrigger = 6,
};

// The control register while the LCA runs ...
constexpr uint16_t kEnable = 0x001;
constexpr uint16_t kRun = 0x020;
constexpr uint16_t kRequestEven = 0x200;
constexpr uint16_t kRequestOdd = 0x400;
constexpr uint16_t kUntriggered = 0x800;
// ... and while it is stopped, with the timing RAMs on the bus.
constexpr uint16_t kSequential = 0x400;
constexpr uint16_t kSecondRam = 0x800;

constexpr uint16_t kStatusCapturing = 0x100;

uint16_t Request(bool odd) { return odd ? kRequestOdd : kRequestEven; }

}  // namespace

AcquisitionLca::AcquisitionLca(Surroundings& around, BoardState& state, Design design)
    : Lca(around, state, 0, design, kDataPort) {}

void AcquisitionLca::Reset() {
  pending_ = 0;
  capturing_ = false;
  triggeredFields_ = 0;
  rams_ = {};
}

bool AcquisitionLca::Acquiring() const {
  return (Register(kControl) & kRun) && (Register(kControl) & kEnable);
}

// A request stays pending until its field begins. One that is held high is renewed at once.
void AcquisitionLca::LatchRequests() {
  if (Acquiring()) pending_ |= Register(kControl) & (kRequestEven | kRequestOdd);
}

bool AcquisitionLca::Wants(bool odd) const {
  return Acquiring() && (pending_ & Request(odd)) &&
         ((Register(kControl) & kUntriggered) || triggeredFields_ > 0);
}

void AcquisitionLca::BeginField(bool odd) {
  if (!Wants(odd)) return;
  capturing_ = true;
  pending_ &= ~Request(odd);
  LatchRequests();
}

// It takes a sync to drop the requests of a disabled LCA; that is how a driver misses the signal.
void AcquisitionLca::EndField() {
  if (!Acquiring()) pending_ = 0;
  if (capturing_ && triggeredFields_ > 0) triggeredFields_ = pending_ ? triggeredFields_ - 1 : 0;
  capturing_ = false;
}

void AcquisitionLca::Trigger() { triggeredFields_ = 2; }

void AcquisitionLca::Written(int index, uint16_t before) {
  const uint16_t word = Register(index);
  switch (index) {
    case kControl:
      if (word & ~before & kEnable) pending_ = 0;
      LatchRequests();
      break;
    case kEntryAddress:
      entry_ = word;
      break;
    case kEntryData:
      if (!(Register(kControl) & kRun)) WriteEntry(word);
      break;
    case kClearRequests:
      pending_ = 0;
      LatchRequests();
      break;
    case kClearTrigger:
      triggeredFields_ = 0;
      break;
    default:
      break;
  }
}

uint16_t AcquisitionLca::Answer(int index) {
  if (index == kStatus1 || index == kEntryAddress) return status_[index - kStatus1];
  if (index != kEntryData) return Register(index);
  if (Register(kControl) & kRun) return pending_ | (capturing_ ? kStatusCapturing : 0);
  ++state_.counters.timingRamReads;
  return NextEntry();
}

void AcquisitionLca::WriteEntry(uint8_t value) {
  Faults& faults = around_.faults;
  uint8_t& entry = NextEntry();
  const bool weak = &entry == &rams_.at(faults.weakRam).at(faults.weakEntry) &&
                    (value & faults.weakBits) && Strike(faults.weakWrites);
  entry = weak ? value & ~faults.weakBits : value;
  ++state_.counters.timingRamWrites;
}

uint8_t& AcquisitionLca::NextEntry() {
  auto& ram = rams_[(Register(kControl) & kSecondRam) != 0];
  uint8_t& entry = ram[entry_ % ram.size()];
  if (Register(kControl) & kSequential) ++entry_;
  return entry;
}

}  // namespace kdsim
