#include "config/default_paths.h"

#include <windows.h>

namespace kd {

std::string ConfigFolder() {
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, sizeof(windows));
  return std::string(windows) + "\\Keldar";
}

std::string DefaultIniFile() { return ConfigFolder() + "\\grabber.ini"; }

}  // namespace kd
