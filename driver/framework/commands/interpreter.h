// From one line of text to one call of a handler.
#pragma once

#include <span>

#include "driver/framework/commands/handler_call.h"

namespace kd {

// The handle's slots under their command words, or the user functions.
struct CommandTables {
  const char* const* names;  // ended by null
  KdHandler (*handler)(const DeviceHandle& handle, size_t index);
  // Optional: sets an error and returns true for arguments that are only safe from a program.
  bool (*refuses)(DeviceHandle& handle, size_t index, const ArgumentWords& words);
};

// Destroys the line. False when the command is unknown, or with error 25 when its arguments do not
// fit. Otherwise `result` is what the handler returned, as text.
bool ExecuteCommandLine(DeviceHandle& handle, const CommandTables& tables, char* line,
                        std::span<char> result);

}  // namespace kd
