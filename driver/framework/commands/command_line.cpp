#include "driver/framework/commands/command_line.h"

#include <cstring>

#include "driver/framework/base/errors.h"
#include "driver/framework/commands/command_tables.h"

namespace kd {

bool InterpretLine(DeviceHandle& handle, char* line) {
  if (char* comment = std::strpbrk(line, ";#*,/\n\r")) *comment = '\0';
  if (*line == '\0') return true;

  for (const CommandTables* tables : {&kSlotCommands, &kUserCommands}) {
    const Buffer<char> copy = DuplicateText(line);
    if (!copy) {
      SetErrorIfNone(handle, ErrorCode::OutOfMemory);
      return true;
    }
    char result[KD_LINE_SIZE];
    if (ExecuteCommandLine(handle, *tables, copy.get(), result)) return true;
  }
  return false;
}

extern "C" int KD_STDCALL kdInterpretString(DeviceHandle* handle, char* line) {
  if (!handle || !line) return 0;
  if (InterpretLine(*handle, line)) return 1;
  SetErrorFmt(*handle, ErrorCode::NotImplemented, "Function %s not found", line);
  return 0;
}

extern "C" void KD_STDCALL kdInterpreter(DeviceHandle* handle, const char* prompt,
                                         const char* quitWord, KdPrintFunction print,
                                         KdReadFunction read) {
  if (!handle || !print || !read) return;
  const bool repeat = quitWord && *quitWord;
  do {
    if (prompt) print(prompt);
    char line[KD_LINE_SIZE] = "";
    read(line);
    line[sizeof line - 1] = '\0';
    if (repeat && EqualsNoCase(line, quitWord)) break;

    if (!kdInterpretString(handle, line)) print("can't find function\n");
    if (PendingError(*handle)) {
      print("Error #%d  -  %s \n", PendingError(*handle), ErrorText(*handle));
      ClearError(*handle);
    }
  } while (repeat);
  print("done\n");
}

}  // namespace kd
