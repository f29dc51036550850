#include "tests/config/scripted_grabber.h"

extern "C" {

// While this is null, any call is a crash.
GrabberScript* script = nullptr;

void* __stdcall CreateSnapdeck(const char* name) { return script->Create(name); }
void __stdcall DeleteSnapdeck(void* object) { script->Delete(object); }
int __stdcall GetNumberOfSDConfigurations() { return script->Count(); }
int __stdcall GetSDConfigurationName(int index, char* buffer, int size) {
  return script->Name(index, buffer, size);
}
}
