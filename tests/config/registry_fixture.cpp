#include "tests/config/registry_fixture.h"

#include <sddl.h>

#include <cstdio>

namespace kd::test {
namespace {

void ReadTree(HKEY root, const std::string& path, Settings& settings) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, (kConfigsKey + path).c_str(), 0, KEY_READ, &key)) return;
  const size_t before = settings.size();
  char name[MAX_PATH];
  for (DWORD index = 0; !RegEnumKeyA(key, index, name, sizeof(name)); ++index) {
    ReadTree(root, path + "\\" + name, settings);
  }
  for (DWORD index = 0;; ++index) {
    char text[MAX_PATH] = {};
    DWORD nameSize = sizeof(name);
    DWORD textSize = sizeof(text);
    auto* const bytes = reinterpret_cast<BYTE*>(text);
    if (RegEnumValueA(key, index, name, &nameSize, nullptr, nullptr, bytes, &textSize)) break;
    settings[path.substr(1) + ":" + name] = text;
  }
  if (settings.size() == before && !path.empty()) settings[path.substr(1)] = "";
  RegCloseKey(key);
}

}  // namespace

Settings ReadSettings(HKEY root) {
  Settings settings;
  ReadTree(root, "", settings);
  return settings;
}

void SetText(HKEY root, const std::string& key, const char* value, const std::string& text,
             DWORD kind) {
  ASSERT_EQ(RegSetKeyValueA(root, key.c_str(), value, kind, text.c_str(), text.size() + 1), 0);
}

void StoreConfig(const std::string& name, const std::string& iniFile, HKEY root) {
  SetText(root, kConfigsKey + "\\" + name + "\\Grabber", "IniFile", iniFile);
}

std::string ExpectedDefaultIni() {
  return std::getenv("windir") + std::string("\\Keldar\\grabber.ini");
}

std::string BinFolder() {
  char program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, program, sizeof(program));
  const std::string path = program;
  return path.substr(0, path.rfind('\\') + 1);
}

DeniedAccess::DeniedAccess(const std::string& key, REGSAM access) {
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key_, nullptr),
            0);
  Allow(KEY_ALL_ACCESS & ~access);
}

DeniedAccess::~DeniedAccess() {
  Allow(KEY_ALL_ACCESS);
  RegCloseKey(key_);
}

void DeniedAccess::Allow(REGSAM access) {
  char text[64];
  std::snprintf(text, sizeof(text), "D:(A;;0x%lx;;;WD)", access);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ConvertStringSecurityDescriptorToSecurityDescriptorA(text, SDDL_REVISION_1, &descriptor, nullptr);
  EXPECT_EQ(RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, descriptor), 0);
  LocalFree(descriptor);
}

void RegistryTest::Clear() {
  for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    RegDeleteTreeA(root, kBaseKey.c_str());
  }
}

}  // namespace kd::test
