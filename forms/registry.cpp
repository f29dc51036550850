#include "forms/registry.h"

#include <cstring>

#include "forms/exception.h"
#include "forms/text.h"

namespace kd {
namespace {

constexpr DWORD kLongestName = 16383;  // of a value; those of keys are shorter

// `fetch` takes an index, a buffer and its length, and answers a registry status.
template <typename Fetch>
std::vector<std::wstring> ListNames(Fetch fetch) {
  std::vector<std::wstring> names;
  std::vector<wchar_t> buffer(kLongestName + 1);
  for (;;) {
    DWORD length = buffer.size();
    if (fetch(names.size(), buffer.data(), &length) != ERROR_SUCCESS) return names;
    names.emplace_back(buffer.data(), length);
  }
}

[[noreturn]] void Raise(const char* failure, const std::wstring& valueName) {
  throw Exception(std::string(failure) + " for '" + Narrow(valueName) + "'");
}

}  // namespace

void TRegistry::SetRootKey(HKEY root) {
  CloseKey();
  root_ = root;
}

bool TRegistry::OpenKey(const std::wstring& path, bool canCreate) {
  CloseKey();
  HKEY key = nullptr;
  const LSTATUS status =
      canCreate ? RegCreateKeyExW(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access_,
                                  nullptr, &key, nullptr)
                : RegOpenKeyExW(root_, path.c_str(), 0, access_, &key);
  if (status == ERROR_SUCCESS) key_ = key;
  return key_ != nullptr;
}

void TRegistry::CloseKey() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}

bool TRegistry::KeyExists(const std::wstring& path) const {
  TRegistry probe(KEY_READ);
  probe.SetRootKey(root_);
  return probe.OpenKey(path, false);
}

bool TRegistry::DeleteKey(const std::wstring& path) {
  return RegDeleteKeyW(root_, path.c_str()) == ERROR_SUCCESS;
}

std::vector<std::wstring> TRegistry::GetKeyNames() const {
  return ListNames([this](DWORD index, wchar_t* name, DWORD* length) {
    return RegEnumKeyExW(key_, index, name, length, nullptr, nullptr, nullptr, nullptr);
  });
}

std::vector<std::wstring> TRegistry::GetValueNames() const {
  return ListNames([this](DWORD index, wchar_t* name, DWORD* length) {
    return RegEnumValueW(key_, index, name, length, nullptr, nullptr, nullptr, nullptr);
  });
}

bool TRegistry::ValueExists(const std::wstring& name) const {
  return RegQueryValueExW(key_, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool TRegistry::DeleteValue(const std::wstring& name) {
  return RegDeleteValueW(key_, name.c_str()) == ERROR_SUCCESS;
}

RegistryValue TRegistry::ReadValue(const std::wstring& name) const {
  RegistryValue value;
  DWORD size = 1;  // without a buffer the call would only measure
  LSTATUS status = ERROR_MORE_DATA;
  while (status == ERROR_MORE_DATA) {
    value.bytes.resize(size);
    status = RegQueryValueExW(key_, name.c_str(), nullptr, &value.kind, value.bytes.data(), &size);
  }
  if (status != ERROR_SUCCESS) Raise("Failed to get data", name);
  value.bytes.resize(size);
  return value;
}

void TRegistry::WriteValue(const std::wstring& name, const RegistryValue& value) {
  // Windows looks behind a string that lacks its terminator, and stores one that it finds there.
  std::vector<uint8_t> padded = value.bytes;
  padded.insert(padded.end(), sizeof(wchar_t), UINT8_MAX);
  if (RegSetValueExW(key_, name.c_str(), 0, value.kind, padded.data(), value.bytes.size()) !=
      ERROR_SUCCESS) {
    Raise("Failed to set data", name);
  }
}

std::string TRegistry::ReadString(const std::wstring& name) const {
  const RegistryValue value = ReadValue(name);
  if (value.kind != REG_SZ && value.kind != REG_EXPAND_SZ) Raise("Invalid data type", name);

  // The stored bytes need not end in a terminator.
  std::vector<wchar_t> text(value.bytes.size() / sizeof(wchar_t) + 1);
  std::memcpy(text.data(), value.bytes.data(), (text.size() - 1) * sizeof(wchar_t));
  return Narrow(text.data());
}

void TRegistry::WriteString(const std::wstring& name, const std::string& text) {
  const std::wstring wide = Widen(text);
  const auto* bytes = reinterpret_cast<const uint8_t*>(wide.c_str());
  WriteValue(name, {REG_SZ, {bytes, bytes + (wide.size() + 1) * sizeof(wchar_t)}});
}

}  // namespace kd
