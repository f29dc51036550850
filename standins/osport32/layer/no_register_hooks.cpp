// The plain build, whose register windows are only memory. They outlive their mappings.
#include "standins/osport32/layer/exports.h"

namespace kdsim {

// Here the poll has to pay for the thousands of accesses that a driver makes between two of them
// when it measures the bus. Otherwise no delay would ever seem long enough.
const Nanoseconds kTickPollCost = 5 * kMillisecond;

}  // namespace kdsim
