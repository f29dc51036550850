// Sets up and reads the real registry, through Windows' own calls only.
#pragma once

#include <windows.h>

#include <gmock/gmock.h>

#include <map>
#include <string>

namespace kd::test {

inline const std::string kBaseKey = "Software\\Keldar\\kdSnapdeck";
inline const std::string kConfigsKey = kBaseKey + "\\Configurations";

// The settings of all configurations under a root: "name\Grabber:IniFile" gives that value's text,
// and a key with nothing in it is listed as "name".
using Settings = std::map<std::string, std::string>;
Settings ReadSettings(HKEY root = HKEY_CURRENT_USER);

void SetText(HKEY root, const std::string& key, const char* value, const std::string& text,
             DWORD kind = REG_SZ);
void StoreConfig(const std::string& name, const std::string& iniFile,
                 HKEY root = HKEY_CURRENT_USER);
std::string ExpectedDefaultIni();
std::string BinFolder();

// Denies everybody the rights `access` to a key of the user's while it lives.
class DeniedAccess {
 public:
  DeniedAccess(const std::string& key, REGSAM access);
  ~DeniedAccess();
  DeniedAccess(const DeniedAccess&) = delete;
  DeniedAccess& operator=(const DeniedAccess&) = delete;

 private:
  void Allow(REGSAM access);

  HKEY key_ = nullptr;
};

// Begins and ends without any of kdConfig's keys.
class RegistryTest : public testing::Test {
 protected:
  RegistryTest() { Clear(); }
  ~RegistryTest() override { Clear(); }

 private:
  static void Clear();
};

}  // namespace kd::test
