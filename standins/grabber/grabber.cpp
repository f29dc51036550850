// Stands in for the acquisition-control library: the four procedures that kdConfig binds, and
// objects with the operations that it calls. All other table positions are null.
#include <windows.h>

#include <array>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/exception.h"
#include "forms/registry.h"
#include "forms/text.h"
#include "standins/grabber/viewer.h"

namespace kd::standin {
namespace {

constexpr uint32_t kInterfaceVersion = 0x30029;
const std::wstring kBaseKey = L"Software\\Keldar\\kdSnapdeck";

// Leaves no key open when there is no such key.
void OpenConfigurations(TRegistry& registry, const std::wstring& below) {
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  registry.OpenKey(kBaseKey, false);
  // The machine's key decides where the configurations are: they are read from there if RegMode
  // says so, and otherwise from the current user's key.
  if (!registry.ValueExists(L"RegMode") || registry.ReadString(L"RegMode") != "LocalMachine") {
    registry.SetRootKey(HKEY_CURRENT_USER);
  }
  registry.OpenKey(kBaseKey + L"\\Configurations" + below, false);
}

std::vector<std::wstring> ConfigurationNames() {
  TRegistry registry(KEY_READ);
  OpenConfigurations(registry, L"");
  return registry.GetKeyNames();
}

std::string StoredIniFile(const std::string& name) {
  TRegistry registry(KEY_READ);
  OpenConfigurations(registry, L'\\' + Widen(name) + L"\\Grabber");
  // A configuration without a path of its own falls back to a fixed place below the Windows
  // directory.
  if (registry.ValueExists(L"IniFile")) return registry.ReadString(L"IniFile");
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, sizeof(windows));
  return std::string(windows) + "\\Keldar\\grabber.ini";
}

// A failure is shown, and the answer is then 0.
template <typename Work>
auto Guarded(Work work) noexcept -> decltype(work()) {
  try {
    return work();
  } catch (const std::exception& error) {
    ShowException(nullptr, error.what());
    // Gives null for a pointer, false for a bool and nothing for void, so one helper serves
    // procedures of different return types.
    return decltype(work())();
  }
}

struct Snapdeck;

// One of the three objects that a configuration shows to its caller.
struct Face {
  // Must stay the first member, because a caller finds the operations through the pointer at the
  // start of the object.
  void* const* table;
  Snapdeck* deck;
};

// The faces point back at the object that holds them, so it must not be copied or moved once
// CreateSnapdeck has filled it in.
struct Snapdeck {
  Face self;
  Face device;
  Face frontEnd;
  std::string name;
  std::string iniFile;
  // Null before Start and after Shutdown.
  std::unique_ptr<TViewer> viewer;
};

Face* __stdcall GetDevice(Face* face) { return &face->deck->device; }

Face* __stdcall GetFrontEnd(Face* face) { return &face->deck->frontEnd; }

void __stdcall Shutdown(Face* face) { face->deck->viewer.reset(); }

// Start passes the path to the viewer it makes, so a new path has to be set before Start.
void __stdcall UseIniFile(Face* face, const char* path) {
  Guarded([&] { face->deck->iniFile = path; });
}

uint32_t __stdcall GetInterfaceVersion(Face* /*face*/) { return kInterfaceVersion; }

void __stdcall Start(Face* face) {
  Guarded([deck = face->deck] {
    // On a second Start the new viewer is built before the old one is destroyed; if building it
    // fails, the old one stays.
    deck->viewer = std::make_unique<TViewer>(deck->name, deck->iniFile);
    deck->viewer->Show();
  });
}

HWND __stdcall GetWindowHandle(Face* face) {
  return face->deck->viewer ? face->deck->viewer->Handle() : nullptr;
}

using Table = std::array<void*, 46>;

struct Operation {
  template <typename Function>
  Operation(size_t at, Function* function)
      : position(at), code(reinterpret_cast<void*>(function)) {}

  size_t position;
  void* code;
};

Table MakeTable(std::initializer_list<Operation> operations) {
  Table table{};
  // The position is not checked and must be below 46.
  for (const Operation& operation : operations) table[operation.position] = operation.code;
  return table;
}

const Table kSnapdeckTable = MakeTable({{1, GetDevice}, {2, GetFrontEnd}});
// A position counts pointers: in a 32-bit process, 45 lies 180 bytes into the table, and it is the
// reason for the 46 entries.
const Table kDeviceTable = MakeTable({{6, Shutdown}, {45, UseIniFile}});
const Table kFrontEndTable =
    MakeTable({{0, GetInterfaceVersion}, {1, Start}, {13, GetWindowHandle}});

}  // namespace

extern "C" {

void* __stdcall CreateSnapdeck(const char* name) {
  return Guarded([&] {
    auto deck = std::make_unique<Snapdeck>();
    deck->self = {kSnapdeckTable.data(), deck.get()};
    deck->device = {kDeviceTable.data(), deck.get()};
    deck->frontEnd = {kFrontEndTable.data(), deck.get()};
    deck->name = name;
    deck->iniFile = StoredIniFile(name);
    // Ownership passes to the caller only in this last step; if StoredIniFile throws, the object
    // is still freed.
    return &deck.release()->self;
  });
}

// Frees the whole object along with its viewer. It is reached through the face's `deck`, so the
// pointer must be one that CreateSnapdeck returned.
void __stdcall DeleteSnapdeck(void* object) { delete static_cast<Face*>(object)->deck; }

int32_t __stdcall GetNumberOfSDConfigurations() {
  return Guarded([] { return ConfigurationNames().size(); });
}

int32_t __stdcall GetSDConfigurationName(int32_t index, char* buffer, int32_t size) {
  return Guarded([&] {
    // The names are read anew on each call, so an index may mean another name once the registry
    // has changed.
    const std::vector<std::wstring> names = ConfigurationNames();
    if (index < 0 || index >= std::ssize(names)) return false;
    const std::string name = Narrow(names[index]);
    // The comparison leaves room for the closing zero: a name of 7 characters needs a size of 8.
    // If it is too long, the answer is 0 and the buffer stays as it was.
    return std::ssize(name) < size && lstrcpyA(buffer, name.c_str());
  });
}

}  // extern "C"
}  // namespace kd::standin
