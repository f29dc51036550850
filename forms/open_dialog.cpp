#include "forms/open_dialog.h"

#include <commdlg.h>

#include <algorithm>

namespace kd {

bool TOpenDialog::Execute(HWND owner) {
  std::string filterList = filter + '|';
  std::replace(filterList.begin(), filterList.end(), '|', '\0');
  char path[MAX_PATH] = {};
  fileName.copy(path, sizeof(path) - 1);

  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrTitle = title.c_str();
  dialog.lpstrFilter = filterList.c_str();
  dialog.nFilterIndex = filterIndex;
  dialog.lpstrDefExt = defaultExt.c_str();
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof(path);
  dialog.lpstrInitialDir = initialDir.c_str();
  dialog.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameA(&dialog)) return false;
  fileName = path;
  return true;
}

}  // namespace kd
