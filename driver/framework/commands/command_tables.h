// The two tables that a line is looked up in, in this order.
#pragma once

#include "driver/framework/commands/interpreter.h"

namespace kd {

extern const CommandTables kSlotCommands;
extern const CommandTables kUserCommands;

}  // namespace kd
