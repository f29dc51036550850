#include "plugins/exports.h"

#include <windows.h>

#include <exception>

namespace kd {

constexpr int32_t kFunctionCount = 1;

extern "C" {

// The library has nothing to set up or tear down, whatever the reason.
BOOL WINAPI DllEntryPoint(HINSTANCE /*library*/, DWORD /*reason*/, void* /*reserved*/) {
  return TRUE;
}

// The C++ runtime's own entry routine calls this once it has set itself up.
BOOL WINAPI DllMain(HINSTANCE library, DWORD reason, void* reserved) {
  return DllEntryPoint(library, reason, reserved);
}

int32_t __stdcall GetFunctionCount() noexcept { return kFunctionCount; }

int32_t __stdcall CreateDLLFunctions(TFunction** functions) noexcept {
  if (!functions) return 0;
  try {
    functions[0] = CreateFunction();
    return kFunctionCount;
  } catch (const std::exception&) {
    return 0;
  }
}

void __stdcall DeleteDLLFunction(TFunction* function) noexcept {
  if (function) function->Destroy(TFunction::kDestroyAndFree);
}

int32_t __stdcall CheckGrabberType(TFunction* function, TGrabber* grabber) noexcept {
  return OfferGrabber(function, grabber);
}

}  // extern "C"
}  // namespace kd
