#include "config/reghandler.h"

namespace kd {
namespace {

class SavedRoot {
 public:
  explicit SavedRoot(TRegistry& registry) : registry_(registry), root_(registry.RootKey()) {}
  ~SavedRoot() { registry_.SetRootKey(root_); }
  SavedRoot(const SavedRoot&) = delete;
  SavedRoot& operator=(const SavedRoot&) = delete;

 private:
  TRegistry& registry_;
  HKEY root_;
};

std::wstring Join(const std::wstring& path, const std::wstring& name) {
  return path + L'\\' + name;
}

}  // namespace

int TRegHandler::DeleteTree(HKEY root, const std::wstring& path) {
  const SavedRoot saved(*this);
  SetRootKey(root);
  return KeyExists(path) ? DeleteSubTree(path) : 0;
}

int TRegHandler::DeleteSubTree(const std::wstring& path) {
  int keys = 1;
  for (const std::wstring& name : SubKeyNames(path)) keys += DeleteSubTree(Join(path, name));
  DeleteKey(path);
  return keys;
}

int TRegHandler::MoveTree(HKEY sourceRoot, HKEY targetRoot, const std::wstring& sourcePath,
                          const std::wstring& targetPath) {
  const SavedRoot saved(*this);
  SetRootKey(sourceRoot);
  if (!KeyExists(sourcePath)) return -1;
  SetRootKey(targetRoot);
  const bool targetIsNew = !KeyExists(targetPath);

  int values = 0;
  movedKeys_.clear();
  try {
    values = MoveSubTree(sourceRoot, targetRoot, sourcePath, targetPath);
  } catch (...) {
    if (targetIsNew) DeleteTree(targetRoot, targetPath);
    throw;
  }
  SetRootKey(sourceRoot);
  for (const std::wstring& path : movedKeys_) DeleteKey(path);
  return values;
}

int TRegHandler::MoveSubTree(HKEY sourceRoot, HKEY targetRoot, const std::wstring& sourcePath,
                             const std::wstring& targetPath) {
  int values = 0;
  SetRootKey(sourceRoot);
  for (const std::wstring& name : SubKeyNames(sourcePath)) {
    values += MoveSubTree(sourceRoot, targetRoot, Join(sourcePath, name), Join(targetPath, name));
  }
  return values + MoveValues(sourceRoot, targetRoot, sourcePath, targetPath);
}

int TRegHandler::MoveValues(HKEY sourceRoot, HKEY targetRoot, const std::wstring& sourcePath,
                            const std::wstring& targetPath) {
  SetRootKey(sourceRoot);
  const bool sourceOpen = OpenKey(sourcePath, false);
  TRegistry target(kConfigAccess);
  target.SetRootKey(targetRoot);
  const bool targetOpen = target.OpenKey(targetPath, true);

  const std::vector<std::wstring> names = GetValueNames();
  for (const std::wstring& name : names) target.WriteValue(name, ReadValue(name));
  CloseKey();
  if (sourceOpen && targetOpen) movedKeys_.push_back(sourcePath);
  return names.size();
}

std::vector<std::wstring> TRegHandler::SubKeyNames(const std::wstring& path) {
  OpenKey(path, false);
  std::vector<std::wstring> names = GetKeyNames();
  CloseKey();
  return names;
}

}  // namespace kd
