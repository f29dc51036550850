#include "driver/framework/commands/user_functions.h"

#include "driver/framework/base/text.h"
#include "driver/framework/commands/command_tables.h"

namespace kd {
namespace {

constexpr uint16_t kMaxUserFunctions = 250;

struct UserFunctionTable {
  char* names[kMaxUserFunctions + 1];  // owned; null behind the last one
  KdHandler functions[kMaxUserFunctions];
  uint16_t count;
};

constinit UserFunctionTable table{};

KdHandler UserFunction(const DeviceHandle& /*handle*/, size_t index) {
  return table.functions[index];
}

}  // namespace

constinit const CommandTables kUserCommands{table.names, UserFunction, nullptr};

extern "C" uint16_t KD_STDCALL kdAddUserFunction(const char* name, KdHandler function) {
  if (!name || table.count == kMaxUserFunctions) return 0;
  Buffer<char> copy = DuplicateText(name);
  if (!copy) return 0;
  MakeUpper(copy.get());
  table.names[table.count] = copy.release();
  table.functions[table.count] = function;
  return ++table.count;
}

void AddOwnUserFunction(const char* name, KdHandler function) {
  for (const char* known : std::span(table.names, table.count)) {
    if (EqualsNoCase(known, name)) return;
  }
  kdAddUserFunction(name, function);
}

extern "C" uint16_t KD_STDCALL kdDelAllUserFunctions() {
  for (char* name : std::span(table.names, table.count)) Release()(name);
  table = {};
  return 0;
}

}  // namespace kd
