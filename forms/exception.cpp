/*
 * Shows an error under the program's file name: C:\Tools\Demo.exe gives "Demo".
 */
#include "forms/exception.h"

#include <cstring>

namespace kd {

void ShowException(HWND owner, const char* message) noexcept {
  // The extra zero keeps a path that was cut at MAX_PATH terminated.
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  char* const separator = std::strrchr(path, '\\');
  char* const name = separator ? separator + 1 : path;
  if (char* extension = std::strrchr(name, '.')) *extension = '\0';
  MessageBoxA(owner, message, name, MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace kd
