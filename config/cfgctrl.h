// The list of configurations, their settings in the registry, and their acquisition-control
// objects.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "config/snapdeck.h"

namespace kd {

// An index is a position in the list. Failures that the user must hear of raise an Exception.
class TConfigControl {
 public:
  TConfigControl();
  virtual ~TConfigControl();
  TConfigControl(const TConfigControl&) = delete;
  TConfigControl& operator=(const TConfigControl&) = delete;

  // The root of all configurations, as the registry selects it at this moment.
  static HKEY GetRootKey();

  int Count() const { return names_.size(); }
  bool HasObject(int index) const { return ObjectAt(index) != nullptr; }
  std::string GetConfigName(int index) const;
  std::string GetIniFile(int index) const;
  void SetIniFile(int index, const std::string& path);

  // Refuses a name that is empty or holds a backslash.
  void AddConfig(const std::string& name, const std::string& iniFile);
  // Only for a configuration without an object.
  void DeleteConfig(int index);
  // Refuses the names that AddConfig does, and that of another configuration.
  void RenameConfig(int index, const std::string& newName);

  // Makes the configuration's object the current one, creating it on first use.
  bool SelectConfig(int index);
  void StartCurrent();
  void FocusCurrent();

 private:
  static constexpr int kMaxObjects = 64;

  bool BindGrabberLibrary();
  int LoadConfigNames();
  int UnloadGrabberLibrary();
  void SetConfigName(int index, const std::string& name);
  bool NameIsTaken(const std::string& name) const;
  bool EnsureCurrent();
  TSnapdeck* ObjectAt(int index) const;

  HMODULE library_ = nullptr;
  bool bound_ = false;
  std::vector<std::string> names_;
  GrabberProcedures grabber_{};
  std::array<TSnapdeck*, kMaxObjects> objects_{};  // by index
  TSnapdeck* current_ = nullptr;
  std::string defaultIniFile_;
};

}  // namespace kd
