#include "config/reghandler.h"

#include "forms/exception.h"
#include "forms/text.h"
#include "tests/config/registry_fixture.h"

namespace kd::test {
namespace {

using testing::IsEmpty;
using testing::StrEq;
using testing::ThrowsMessage;

class RegHandler : public RegistryTest {
 protected:
  static std::wstring Key(const std::string& name) { return Widen(kConfigsKey + "\\" + name); }

  int Move(const std::string& from, const std::string& to, HKEY root = HKEY_CURRENT_USER) {
    return handler.MoveTree(HKEY_CURRENT_USER, root, Key(from), Key(to));
  }

  TRegHandler handler;
};

TEST_F(RegHandler, DeletesAWholeTreeAndNothingElse) {
  StoreConfig("a", "1");
  StoreConfig("a\\more", "2");
  StoreConfig("ab", "3");
  handler.SetRootKey(HKEY_USERS);
  EXPECT_EQ(handler.DeleteTree(HKEY_CURRENT_USER, Key("a")), 4);
  EXPECT_EQ(handler.DeleteTree(HKEY_CURRENT_USER, Key("a")), 0);
  EXPECT_EQ(ReadSettings(), (Settings{{"ab\\Grabber:IniFile", "3"}}));
  EXPECT_EQ(handler.RootKey(), HKEY_USERS);
}

TEST_F(RegHandler, MovesEveryKindOfValueWithItsBytes) {
  const struct {
    const wchar_t* name;
    DWORD kind;
    std::string bytes;
  } values[] = {
      {L"", REG_SZ, {"a\0\0\0", 4}},
      {L"\u4E2D beyond the code page", REG_SZ, {"\x2D\x4E\0\0", 4}},
      {L"unterminated", REG_SZ, {"a\0b\0", 4}},
      {L"expandable", REG_EXPAND_SZ, {"%\0O\0S\0%\0\0\0", 10}},
      {L"multiple", REG_MULTI_SZ, {"a\0\0\0b\0\0\0\0\0", 10}},
      {L"integer", REG_DWORD, "1234"},
      {L"wide", REG_QWORD, "12345678"},
      {L"binary", REG_BINARY, std::string(70001, 'b')},
      {L"empty", REG_NONE, ""},
      {L"private", 0x4711, "12345"},
  };
  for (const auto& [name, kind, bytes] : values) {
    RegSetKeyValueW(HKEY_CURRENT_USER, (Key("old") + L"\\\u4E2D").c_str(), name, kind,
                    (bytes + "..").data(), bytes.size());
  }
  StoreConfig("old", "a.ini");

  handler.SetRootKey(HKEY_USERS);
  EXPECT_EQ(Move("old", "new", HKEY_LOCAL_MACHINE), 11);
  EXPECT_EQ(handler.RootKey(), HKEY_USERS);
  EXPECT_THAT(ReadSettings(), IsEmpty());
  EXPECT_EQ(ReadSettings(HKEY_LOCAL_MACHINE)["new\\Grabber:IniFile"], "a.ini");

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, (Key("new") + L"\\\u4E2D").c_str(), &key), 0);
  for (const auto& [name, kind, bytes] : values) {
    std::string found(80000, '\0');
    DWORD foundKind = 0;
    DWORD size = found.size();
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, &foundKind,
                               reinterpret_cast<BYTE*>(found.data()), &size),
              0);
    EXPECT_EQ(foundKind, kind);
    EXPECT_EQ(found.substr(0, size), bytes);
  }
  RegCloseKey(key);
}

TEST_F(RegHandler, MovesAnEmptyKeyButNoMissingOne) {
  EXPECT_EQ(Move("old", "new"), -1);
  EXPECT_THAT(ReadSettings(), IsEmpty());
  handler.OpenKey(Key("old"), true);
  EXPECT_EQ(Move("old", "new"), 0);
  EXPECT_EQ(ReadSettings(), (Settings{{"new", ""}}));
}

TEST_F(RegHandler, AWriteThatFailsLateLeavesTheSourceComplete) {
  StoreConfig("old", "a.ini");
  SetText(HKEY_CURRENT_USER, kConfigsKey + "\\old", "Last", "z");
  const Settings before = ReadSettings();
  StoreConfig("new", "");
  const DeniedAccess readOnly(kConfigsKey + "\\new", KEY_SET_VALUE);

  EXPECT_THAT([&] { Move("old", "new"); },
              ThrowsMessage<Exception>(StrEq("Failed to set data for 'Last'")));
  EXPECT_THAT(ReadSettings(), testing::IsSupersetOf(before));
}

TEST_F(RegHandler, AKeyThatCannotBeOpenedIsNotDeleted) {
  StoreConfig("old", "a.ini");
  SetText(HKEY_CURRENT_USER, kConfigsKey + "\\old\\Closed", "Secret", "s");
  const DeniedAccess readOnly(kConfigsKey + "\\old\\Closed", KEY_SET_VALUE);

  EXPECT_EQ(Move("old", "new"), 1);
  EXPECT_EQ(ReadSettings(), (Settings{{"new\\Closed", ""},
                                      {"new\\Grabber:IniFile", "a.ini"},
                                      {"old\\Closed:Secret", "s"}}));
}

}  // namespace
}  // namespace kd::test
