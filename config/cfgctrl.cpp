#include "config/cfgctrl.h"

#include <algorithm>

#include "config/default_paths.h"
#include "config/reghandler.h"
#include "forms/exception.h"
#include "forms/text.h"

namespace kd {
namespace {

const std::wstring RegBaseKey = L"Software\\Keldar\\kdSnapdeck";
const std::wstring RegConfigKey = RegBaseKey + L"\\Configurations";
constexpr wchar_t kRegModeValue[] = L"RegMode";
constexpr wchar_t kIniFileValue[] = L"IniFile";

std::wstring ConfigKey(const std::string& name) { return RegConfigKey + L'\\' + Widen(name); }
std::wstring GrabberKey(const std::string& name) { return ConfigKey(name) + L"\\Grabber"; }

// Any other name would lead to the key of all configurations, or into that of another one. The
// library may list such names all the same.
bool HasOwnKey(const std::string& name) {
  return !name.empty() && Widen(name).find(L'\\') == std::wstring::npos;
}

void RequireOwnKey(const std::string& name) {
  if (!HasOwnKey(name)) {
    throw Exception("A configuration name must not be empty or contain a backslash");
  }
}

template <typename Procedure>
bool Bind(HMODULE library, const char* name, Procedure& procedure) {
  procedure = reinterpret_cast<Procedure>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return procedure != nullptr;
}

}  // namespace

TConfigControl::TConfigControl() : defaultIniFile_(DefaultIniFile()) { LoadConfigNames(); }

TConfigControl::~TConfigControl() { UnloadGrabberLibrary(); }

HKEY TConfigControl::GetRootKey() {
  TRegistry registry(KEY_READ);
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  const bool machineWide = registry.OpenKey(RegBaseKey, false) &&
                           registry.ValueExists(kRegModeValue) &&
                           registry.ReadString(kRegModeValue) == "LocalMachine";
  return machineWide ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

bool TConfigControl::BindGrabberLibrary() {
  if (library_) return bound_;
  library_ = LoadLibraryA("GRABBER.DLL");
  bound_ = library_ && Bind(library_, "CreateSnapdeck", grabber_.CreateSnapdeck) &&
           Bind(library_, "DeleteSnapdeck", grabber_.DeleteSnapdeck) &&
           Bind(library_, "GetNumberOfSDConfigurations", grabber_.GetNumberOfSDConfigurations) &&
           Bind(library_, "GetSDConfigurationName", grabber_.GetSDConfigurationName);
  return bound_;
}

int TConfigControl::LoadConfigNames() {
  if (!BindGrabberLibrary()) return Count();
  const int known = grabber_.GetNumberOfSDConfigurations();
  for (int index = 0; index < known; ++index) {
    char name[MAX_PATH + 1] = {};
    if (grabber_.GetSDConfigurationName(index, name, MAX_PATH)) names_.emplace_back(name);
  }
  if (names_.empty()) names_.emplace_back("default");
  return Count();
}

int TConfigControl::UnloadGrabberLibrary() {
  if (!library_) return 0;
  current_ = nullptr;
  for (TSnapdeck*& object : objects_) {
    if (!object) continue;
    object->GetDevice()->Shutdown();
    grabber_.DeleteSnapdeck(object);
    object = nullptr;
  }
  FreeLibrary(library_);
  library_ = nullptr;
  return 1;
}

TSnapdeck* TConfigControl::ObjectAt(int index) const {
  return index >= 0 && index < kMaxObjects ? objects_[index] : nullptr;
}

std::string TConfigControl::GetConfigName(int index) const {
  if (index < 0 || index >= Count()) {
    throw Exception("There is no configuration " + std::to_string(index));
  }
  return names_[index];
}

void TConfigControl::SetConfigName(int index, const std::string& name) { names_[index] = name; }

std::string TConfigControl::GetIniFile(int index) const {
  const std::string name = GetConfigName(index);
  if (!HasOwnKey(name)) return defaultIniFile_;

  TRegistry registry(kConfigAccess);
  registry.SetRootKey(GetRootKey());
  const bool stored =
      registry.OpenKey(GrabberKey(name), false) && registry.ValueExists(kIniFileValue);
  return stored ? registry.ReadString(kIniFileValue) : defaultIniFile_;
}

void TConfigControl::SetIniFile(int index, const std::string& path) {
  const std::string name = GetConfigName(index);
  RequireOwnKey(name);
  if (TSnapdeck* object = ObjectAt(index)) object->GetDevice()->UseIniFile(path.c_str());

  TRegistry registry(kConfigAccess);
  registry.SetRootKey(GetRootKey());
  registry.OpenKey(GrabberKey(name), true);  // when this fails, the write reports it
  registry.WriteString(kIniFileValue, path);
}

void TConfigControl::AddConfig(const std::string& name, const std::string& iniFile) {
  RequireOwnKey(name);
  TRegistry registry(kConfigAccess);
  registry.SetRootKey(GetRootKey());
  registry.OpenKey(ConfigKey(name), true);
  registry.CloseKey();

  names_.push_back(name);
  SetIniFile(Count() - 1, iniFile);
}

void TConfigControl::DeleteConfig(int index) {
  const std::string name = GetConfigName(index);
  if (HasOwnKey(name)) TRegHandler().DeleteTree(GetRootKey(), ConfigKey(name));

  names_.erase(names_.begin() + index);
  if (index < kMaxObjects) {
    std::shift_left(objects_.begin() + index, objects_.end(), 1);
    objects_.back() = nullptr;
  }
}

// The list alone does not tell: it is read once, and is empty without the library.
bool TConfigControl::NameIsTaken(const std::string& name) const {
  TRegistry registry;
  registry.SetRootKey(GetRootKey());
  const auto matches = [&](const std::string& listed) { return SameText(listed, name); };
  return std::any_of(names_.begin(), names_.end(), matches) || registry.KeyExists(ConfigKey(name));
}

void TConfigControl::RenameConfig(int index, const std::string& newName) {
  const std::string oldName = GetConfigName(index);
  RequireOwnKey(newName);

  // The key already answers to a name that differs only in case.
  if (!SameText(oldName, newName)) {
    if (NameIsTaken(newName)) {
      throw Exception("A configuration named '" + newName + "' already exists");
    }
    if (HasOwnKey(oldName)) {
      const HKEY root = GetRootKey();
      TRegHandler().MoveTree(root, root, ConfigKey(oldName), ConfigKey(newName));
    }
  }
  SetConfigName(index, newName);
}

bool TConfigControl::SelectConfig(int index) {
  if (index < 0 || index >= std::min(Count(), kMaxObjects) || !BindGrabberLibrary()) return false;
  if (!objects_[index]) objects_[index] = grabber_.CreateSnapdeck(GetConfigName(index).c_str());
  current_ = objects_[index];
  return current_ != nullptr;
}

bool TConfigControl::EnsureCurrent() { return current_ || SelectConfig(0); }

void TConfigControl::StartCurrent() {
  if (EnsureCurrent()) current_->GetFrontEnd()->Start();
}

void TConfigControl::FocusCurrent() {
  if (!EnsureCurrent()) return;
  TSnapdeckFrontEnd* const frontEnd = current_->GetFrontEnd();
  if (frontEnd->GetInterfaceVersion() >= TSnapdeckFrontEnd::kVersionWithWindow) {
    PostMessageA(frontEnd->GetWindowHandle(), WM_SETFOCUS, 0, 0);
  }
}

}  // namespace kd
