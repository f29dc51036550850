// The plug-ins' library entry routines. The four exports themselves need no Windows.
#include <windows.h>

extern "C" {

// The library has nothing to set up or tear down, whatever the reason.
BOOL WINAPI DllEntryPoint(HINSTANCE /*library*/, DWORD /*reason*/, void* /*reserved*/) {
  return TRUE;
}

// The C++ runtime's own entry routine calls this once it has set itself up.
BOOL WINAPI DllMain(HINSTANCE library, DWORD reason, void* reserved) {
  return DllEntryPoint(library, reason, reserved);
}

}  // extern "C"
