// One open registry key under a root. Names are UTF-16, so that none is lost on the way.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kd {

struct RegistryValue {
  DWORD kind = REG_NONE;
  std::vector<uint8_t> bytes;

  bool operator==(const RegistryValue&) const = default;
};

class TRegistry {
 public:
  explicit TRegistry(REGSAM access = KEY_ALL_ACCESS) : access_(access) {}
  ~TRegistry() { CloseKey(); }
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return root_; }
  // Closes the open key.
  void SetRootKey(HKEY root);

  // Paths are relative to the root, never to the open key.
  bool OpenKey(const std::wstring& path, bool canCreate);
  void CloseKey();
  bool KeyExists(const std::wstring& path) const;
  // Fails for a key that has subkeys.
  bool DeleteKey(const std::wstring& path);

  // The rest works on the open key. Without one the lists are empty, and reading and writing fail.
  std::vector<std::wstring> GetKeyNames() const;
  std::vector<std::wstring> GetValueNames() const;
  bool ValueExists(const std::wstring& name) const;
  bool DeleteValue(const std::wstring& name);

  // These raise an Exception when they fail.
  RegistryValue ReadValue(const std::wstring& name) const;
  void WriteValue(const std::wstring& name, const RegistryValue& value);
  std::string ReadString(const std::wstring& name) const;
  void WriteString(const std::wstring& name, const std::string& text);

 private:
  REGSAM access_;
  HKEY root_ = HKEY_CURRENT_USER;
  HKEY key_ = nullptr;
};

}  // namespace kd
