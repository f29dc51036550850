// The transfer of one field into memory.
#pragma once

#include "standins/osport32/chips/video.h"
#include "standins/osport32/core/ledger.h"

namespace kdsim {

struct FieldDma {
  static constexpr int kPlanes = 3;

  Raster raster;
  Layout layout = Layout::Grey;
  std::array<uint32_t, kPlanes> start{};
  std::array<uint32_t, kPlanes> skip{};
  uint64_t limit = 0;  // the first address that is not written

  bool Overruns() const;
  // False, with a violation, if the field strays from the memory that is handed out.
  bool Run(const FrontEnd& frontEnd, uint32_t frame, Ledger& ledger) const;
};

}  // namespace kdsim
