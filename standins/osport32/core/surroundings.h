// What all the boards of a machine have around them.
#pragma once

#include "standins/osport32/core/ledger.h"
#include "standins/osport32/machine.h"

namespace kdsim {

struct Surroundings {
  // Every register access reads and writes it. Aligned to its size, it is one look at the
  // sanitizers' shadow memory rather than two, which on this 32-bit target it is not by itself.
  alignas(8) Nanoseconds now = 0;
  Faults faults;  // its counts run down as the faults strike
  Ledger ledger;
};

// Uses up one of a fault's strikes, if there is one left.
inline bool Strike(uint32_t& count) {
  if (count == 0) return false;
  if (count != kForever) --count;
  return true;
}

}  // namespace kdsim
