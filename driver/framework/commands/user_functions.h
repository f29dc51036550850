// The user functions that the driver itself registers.
#pragma once

#include "tessara.h"

namespace kd {

// kdAddUserFunction, unless a function of that name is there already. Every open registers the
// driver's own functions, and the table, which the host shares, has room for 250 in all.
void AddOwnUserFunction(const char* name, KdHandler function);

}  // namespace kd
