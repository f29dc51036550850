// What all the boards of a machine have around them.
#pragma once

#include "standins/osport32/core/ledger.h"
#include "standins/osport32/machine.h"

namespace kdsim {

struct Surroundings {
  Nanoseconds now = 0;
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
