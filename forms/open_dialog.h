// Windows' dialog for choosing a file to open.
#pragma once

#include <windows.h>

#include <string>

namespace kd {

struct TOpenDialog {
  std::string title;
  std::string filter;  // descriptions and patterns in turn, separated by '|'
  int filterIndex = 0;
  std::string defaultExt;
  std::string fileName;
  std::string initialDir = {};

  // True when the user confirmed a file; `fileName` is then its full path.
  bool Execute(HWND owner);
};

}  // namespace kd
