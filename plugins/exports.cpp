/*
 * Exports the four calls by which a host counts, creates and deletes the function object and
 * offers it a grabber, with CreateFunction and OfferGrabber supplying the plug-in's part.
 */
#include "plugins/exports.h"

#include <exception>

namespace kd {

constexpr int32_t kFunctionCount = 1;

extern "C" {

int32_t __stdcall GetFunctionCount() noexcept { return kFunctionCount; }

int32_t __stdcall CreateDLLFunctions(TFunction** functions) noexcept {
  if (!functions) return 0;
  try {
    functions[0] = CreateFunction();
    return kFunctionCount;
  } catch (const std::exception&) {
    // functions[0] has not been written in this case.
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
