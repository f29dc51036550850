// What kdConfig uses of the acquisition-control library, grabber.dll.
#pragma once

#include <windows.h>

#include <cstdint>

#include "forms/operation_table.h"

namespace kd {

class TSnapdeckDevice : public ForeignObject {
 public:
  void Shutdown() { Call<void>(6); }
  void UseIniFile(const char* path) { Call<void>(45, path); }
};

class TSnapdeckFrontEnd : public ForeignObject {
 public:
  // The first interface version that has GetWindowHandle.
  static constexpr uint32_t kVersionWithWindow = 0x30029;

  uint32_t GetInterfaceVersion() { return Call<uint32_t>(0); }
  void Start() { Call<void>(1); }
  HWND GetWindowHandle() { return Call<HWND>(13); }
};

// The acquisition-control object of one configuration.
class TSnapdeck : public ForeignObject {
 public:
  TSnapdeckDevice* GetDevice() { return Call<TSnapdeckDevice*>(1); }
  TSnapdeckFrontEnd* GetFrontEnd() { return Call<TSnapdeckFrontEnd*>(2); }
};

struct GrabberProcedures {
  TSnapdeck*(__stdcall* CreateSnapdeck)(const char* name);
  void(__stdcall* DeleteSnapdeck)(TSnapdeck* object);
  int32_t(__stdcall* GetNumberOfSDConfigurations)();
  int32_t(__stdcall* GetSDConfigurationName)(int32_t index, char* buffer, int32_t size);
};

}  // namespace kd
