// Deletes and moves whole trees of registry keys.
#pragma once

#include <string>
#include <vector>

#include "forms/registry.h"

namespace kd {

constexpr REGSAM kConfigAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
static_assert(kConfigAccess == 0x2001F);

// Both operations leave the root as it was, and no key open.
class TRegHandler : public TRegistry {
 public:
  TRegHandler() : TRegistry(kConfigAccess) {}

  // Answers the number of keys visited: 0 when there is no such key.
  int DeleteTree(HKEY root, const std::wstring& path);

  // Answers the number of values visited, or -1 when there is no such key. The source is deleted
  // only once the whole tree stands at the target, so a write that fails raises its Exception and
  // leaves the source complete. A key that cannot be opened stays where it is.
  int MoveTree(HKEY sourceRoot, HKEY targetRoot, const std::wstring& sourcePath,
               const std::wstring& targetPath);

 private:
  int DeleteSubTree(const std::wstring& path);
  // These two write the target, and note in `movedKeys_` what may go at the source.
  int MoveSubTree(HKEY sourceRoot, HKEY targetRoot, const std::wstring& sourcePath,
                  const std::wstring& targetPath);
  int MoveValues(HKEY sourceRoot, HKEY targetRoot, const std::wstring& sourcePath,
                 const std::wstring& targetPath);
  std::vector<std::wstring> SubKeyNames(const std::wstring& path);

  std::vector<std::wstring> movedKeys_;  // each before its parent
};

}  // namespace kd
