/*
 * Drives TConfigControl through a scripted grabber library whose answers come from the fixture
 * itself. Load hands the library a pointer to the fixture and then constructs the control, so Load
 * must run before a test touches configs. The objects that Create returns write each call on them
 * into one shared log, and the tests compare that log, the registry and the returned values with
 * what they expect.
 */
#include "config/cfgctrl.h"

#include <optional>
#include <utility>

#include "forms/exception.h"
#include "tests/config/registry_fixture.h"
#include "tests/config/scripted_grabber.h"
#include "tests/desktop/fake_object.h"

namespace kd::test {
namespace {

using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

std::vector<std::string> calls;
uint32_t interfaceVersion = 0;

// Empties the log as it returns it, so the next check sees just the calls made since this one.
std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }

struct Device : FakeObject {
  explicit Device(std::string owner) : name(std::move(owner)) {
    Provide(6, Shutdown);
    Provide(45, UseIniFile);
  }
  static void __stdcall Shutdown(Device* self) { calls.push_back("shut down " + self->name); }
  static void __stdcall UseIniFile(Device* self, const char* path) {
    calls.push_back(self->name + " uses " + path);
  }

  std::string name;
};

struct FrontEnd : FakeObject {
  explicit FrontEnd(std::string owner) : name(std::move(owner)) {
    Provide(0, GetInterfaceVersion);
    Provide(1, Start);
    Provide(13, GetWindowHandle);
  }
  static uint32_t __stdcall GetInterfaceVersion(FrontEnd*) { return interfaceVersion; }
  static void __stdcall Start(FrontEnd* self) { calls.push_back("start " + self->name); }
  static HWND __stdcall GetWindowHandle(FrontEnd* self) { return self->window; }

  std::string name;
  // A real window, though a message-only one, because a posted message needs a handle. It belongs
  // to the test's thread, which is why PeekMessageA can find the message there.
  HWND window = CreateWindowA("Static", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
};

// Holds both parts by value, so the pointers it gives out end with the deck itself.
struct Snapdeck : FakeObject {
  explicit Snapdeck(const std::string& name) : device(name), frontEnd(name) {
    Provide(1, GetDevice);
    Provide(2, GetFrontEnd);
  }
  static Device* __stdcall GetDevice(Snapdeck* self) { return &self->device; }
  static FrontEnd* __stdcall GetFrontEnd(Snapdeck* self) { return &self->frontEnd; }

  Device device;
  FrontEnd frontEnd;
};

class ConfigControl : public RegistryTest, GrabberScript {
 protected:
  // The library cannot fetch the name "?", and creates no object for "broken".
  void Load(std::vector<std::string> names) {
    // Must be in place before the control is constructed, because Count and Name answer from this
    // list.
    names_ = std::move(names);
    // Once it is loaded, its bare file name leads to this copy.
    const HMODULE library = LoadLibraryA((BinFolder() + "scripted\\grabber.dll").c_str());
    *reinterpret_cast<GrabberScript**>(GetProcAddress(library, "script")) = this;
    configs.emplace();
    // Gives up just the reference taken above. The library stays loaded for as long as the control
    // holds its own.
    FreeLibrary(library);
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names(configs->Count());
    for (int index = 0; index < configs->Count(); ++index) {
      names[index] = configs->GetConfigName(index);
    }
    return names;
  }

  // What the objects record, and the version that their front ends answer, start afresh.
  void SetUp() override {
    calls.clear();
    interfaceVersion = 0;
  }
  // Ends the control while the whole fixture is still alive, since that calls back into Delete.
  void TearDown() override { configs.reset(); }

  std::optional<TConfigControl> configs;

 private:
  void* Create(const char* name) override {
    // Logged before the outcome is decided, so a failed creation shows up in the log too.
    calls.push_back(std::string("create ") + name);
    return name == std::string("broken") ? nullptr : new Snapdeck(name);
  }
  void Delete(void* object) override {
    // The cast is valid because Create returned this very Snapdeck pointer as void*. The
    // unique_ptr frees the deck after its name has been logged.
    const std::unique_ptr<Snapdeck> deck(static_cast<Snapdeck*>(object));
    calls.push_back("delete " + deck->device.name);
  }
  int Count() override { return names_.size(); }
  int Name(int index, char* buffer, int size) override {
    EXPECT_EQ(size, 260);
    // Copied even for "?", so the result alone tells the caller that the fetch failed.
    lstrcpyA(buffer, names_.at(index).c_str());
    return names_[index] != "?";
  }

  std::vector<std::string> names_;
};

// The failed "?" leaves no gap: "a" moves up to index 1. When no name can be fetched, the list
// holds the single entry "default", so index 1 is out of range.
TEST_F(ConfigControl, TakesItsNamesFromTheLibrary) {
  Load({"b", "?", "a"});
  EXPECT_THAT(Names(), ElementsAre("b", "a"));
  configs.reset();
  Load({"?"});
  EXPECT_THAT(Names(), ElementsAre("default"));
  EXPECT_THROW(configs->GetConfigName(1), Exception);
}

TEST_F(ConfigControl, CreatesEachObjectOnceAndEndsThemInTableOrder) {
  std::vector<std::string> names{"a", "b", "broken"};
  // Indexes 3 to 69 all become "more", which takes the list beyond the 64 configurations that can
  // have an object.
  names.resize(70, "more");
  Load(names);
  // 64 is a listed configuration but has no place in the object table; 70 is not even listed.
  for (const int index : {-1, 64, 70}) EXPECT_FALSE(configs->SelectConfig(index));
  EXPECT_TRUE(configs->SelectConfig(63));
  EXPECT_TRUE(configs->SelectConfig(1));
  EXPECT_TRUE(configs->SelectConfig(1));
  configs->StartCurrent();
  EXPECT_THAT(TakeCalls(), ElementsAre("create more", "create b", "start b"));

  // A failed creation leaves none current, so configuration 0 steps in.
  EXPECT_FALSE(configs->SelectConfig(2));
  configs->StartCurrent();
  EXPECT_THAT(TakeCalls(), ElementsAre("create broken", "create a", "start a"));

  // 69 lies beyond the object table, so its removal must leave the objects alone. Removing 2 then
  // moves later objects down one place, from 63 to 62, while "b" stays at 1.
  configs->DeleteConfig(69);
  configs->DeleteConfig(2);
  EXPECT_TRUE(configs->HasObject(1) && configs->HasObject(62));
  EXPECT_FALSE(configs->HasObject(2) || configs->HasObject(63) || configs->HasObject(64));

  // "more" was created first but ends last, because its place in the table counts and not its age.
  // Each object is shut down before it is deleted.
  configs.reset();
  EXPECT_THAT(TakeCalls(), ElementsAre("shut down a", "delete a", "shut down b", "delete b",
                                       "shut down more", "delete more"));
  EXPECT_EQ(GetModuleHandleA("grabber.dll"), nullptr);
}

// The lowest version that gets the message is 0x30029. 0x80000000 would be negative as a signed
// number, so it shows that the comparison is unsigned.
TEST_F(ConfigControl, PostsTheFocusOnlyToANewEnoughFrontEnd) {
  Load({"a"});
  for (const auto& [version, posted] :
       {std::pair{0x30028U, false}, {0x30029U, true}, {0x80000000U, true}}) {
    interfaceVersion = version;
    configs->FocusCurrent();
    // Zeroed so that hwnd stays null when no message is found. A non-null hwnd also shows that the
    // message went to a window and not merely to the thread.
    MSG message{};
    EXPECT_EQ(PeekMessageA(&message, nullptr, WM_SETFOCUS, WM_SETFOCUS, PM_REMOVE), posted);
    EXPECT_EQ(message.hwnd != nullptr, posted);
  }
  EXPECT_THAT(TakeCalls(), ElementsAre("create a"));
}

TEST_F(ConfigControl, AnIniFileGoesOnlyToItsOwnConfiguration) {
  Load({"a", "b"});
  EXPECT_EQ(configs->GetIniFile(0), ExpectedDefaultIni());
  configs->SelectConfig(0);
  configs->SelectConfig(1);
  // An empty file name is stored as a value of its own and does not bring back the default. Only
  // "a" hears of it, although "b" has an object as well.
  configs->SetIniFile(0, "");
  configs->AddConfig("c", "first.ini");
  // The list accepts a second "c", but both entries share one registry key, so the later file
  // replaces the earlier one.
  configs->AddConfig("c", "second.ini");
  EXPECT_THAT(TakeCalls(), ElementsAre("create a", "create b", "a uses "));
  EXPECT_THAT(Names(), ElementsAre("a", "b", "c", "c"));
  EXPECT_EQ(ReadSettings(),
            (Settings{{"a\\Grabber:IniFile", ""}, {"c\\Grabber:IniFile", "second.ini"}}));
  EXPECT_EQ(configs->GetIniFile(0), "");

  SetText(HKEY_CURRENT_USER, kConfigsKey + "\\b\\Grabber", "IniFile", "%OS%", REG_EXPAND_SZ);
  EXPECT_EQ(configs->GetIniFile(1), "%OS%");
  SetText(HKEY_CURRENT_USER, kConfigsKey + "\\b\\Grabber", "IniFile", "123", REG_DWORD);
  EXPECT_THAT([&] { configs->GetIniFile(1); },
              ThrowsMessage<Exception>(StrEq("Invalid data type for 'IniFile'")));
}

TEST_F(ConfigControl, OnlyTheMachinesExactRegModeSelectsTheMachine) {
  SetText(HKEY_CURRENT_USER, kBaseKey, "RegMode", "LocalMachine");
  EXPECT_EQ(TConfigControl::GetRootKey(), HKEY_CURRENT_USER);
  SetText(HKEY_LOCAL_MACHINE, kBaseKey, "RegMode", "localmachine");
  EXPECT_EQ(TConfigControl::GetRootKey(), HKEY_CURRENT_USER);
  // The user's value from the first step is still there, so this last step differs from the one
  // before only in the case of the machine's text.
  SetText(HKEY_LOCAL_MACHINE, kBaseKey, "RegMode", "LocalMachine");
  EXPECT_EQ(TConfigControl::GetRootKey(), HKEY_LOCAL_MACHINE);
}

TEST_F(ConfigControl, NoNameReachesTheSettingsOfAnotherConfiguration) {
  for (const char* name : {"a", "b", "unlisted"}) StoreConfig(name, name);
  const Settings before = ReadSettings();
  // The last three names, joined to the settings' path, could lead to the parent of all
  // configurations or into the key of "b".
  Load({"a", "b", "keyless", "", "b\\Grabber", "b\\"});

  for (const char* name : {"", "\\", "a\\sub"}) {
    EXPECT_THROW(configs->AddConfig(name, "x.ini"), Exception);
    EXPECT_THROW(configs->RenameConfig(0, name), Exception);
  }
  // Each name is taken in another way: "B" differs from "b" only in case, "keyless" is listed but
  // has no key, and "unlisted" has a key but is not listed.
  for (const char* name : {"B", "keyless", "unlisted"}) {
    EXPECT_THROW(configs->RenameConfig(0, name), Exception);
  }
  configs->RenameConfig(0, "A");
  EXPECT_EQ(configs->GetIniFile(5), ExpectedDefaultIni());
  EXPECT_THROW(configs->SetIniFile(5, "x.ini"), Exception);
  configs->RenameConfig(5, "mended");
  // The higher index goes first, so that 3 still means the empty name afterwards. Neither removal
  // may take the settings of "b" or the others with it.
  configs->DeleteConfig(4);
  configs->DeleteConfig(3);

  EXPECT_THAT(Names(), ElementsAre("A", "b", "keyless", "mended"));
  EXPECT_EQ(ReadSettings(), before);
}

}  // namespace
}  // namespace kd::test
