// The base class of the image functions. Hosts call its operations by table position, so their
// order and conventions are fixed.
#pragma once

#include <cstdint>

#include "plugins/host/image.h"
#include "plugins/host/plugbase.h"

namespace kd {

class TFunction {
 public:
  // Flags of Destroy.
  static constexpr uint32_t kFree = 1;
  static constexpr uint32_t kDestroyAndFree = 3;

  TFunction(const TFunction&) = delete;
  TFunction& operator=(const TFunction&) = delete;

  // Positions 0 to 10.
  virtual int32_t __stdcall GetVersion() noexcept { return FunctionGetVersion(this); }
  virtual const char* __stdcall GetName() noexcept { return FunctionGetName(this); }
  virtual int32_t __stdcall CalculateImage(const TIMAGE* input, TIMAGE* output) noexcept {
    return FunctionCalculateImage(this, input, output);
  }
  virtual TIMAGE* __stdcall CreateOutputImage(const TIMAGE* input) noexcept {
    return FunctionCreateOutputImage(this, input);
  }
  virtual int32_t __stdcall HandleEvent(int32_t code) noexcept = 0;
  virtual int32_t __stdcall HasDialog() noexcept { return FunctionHasDialog(this); }
  virtual void __stdcall ShowDialog(uint32_t ignored) noexcept = 0;
  virtual void __stdcall SetParameters(const void* block, int32_t length) noexcept = 0;
  virtual int32_t __stdcall GetParameters(void* buffer, int32_t length) noexcept = 0;
  virtual int32_t __stdcall GetParameterSize() noexcept = 0;
  // The destructor as hosts know it. This compiler's own would take two positions and no flags.
  virtual void __cdecl Destroy(uint32_t flags) noexcept = 0;

 protected:
  explicit TFunction(const char* name) { FunctionConstruct(this, name); }
  ~TFunction() { FunctionDestruct(this); }

  template <typename Derived>
  static void DestroyAs(Derived* function, uint32_t flags) {
    function->~Derived();
    if (flags & kFree) operator delete(function);
  }

  uint32_t baseWord_ = 0;        // every function sets it to 1
  uint32_t baseFields_[2] = {};  // plugbase's own
};
static_assert(sizeof(TFunction) == 16);

}  // namespace kd
