// "Filter (KDarden)": sets up the ARDEN board's 3x3 kernel filter. It touches no pixel itself.
#pragma once

#include <memory>

#include "plugins/convolve/kernels.h"
#include "plugins/host/function.h"
#include "plugins/host/grabber.h"

namespace kd {

class TPARkernel;

class TARKernel final : public TFunction {
 public:
  TARKernel();
  ~TARKernel();

  int32_t __stdcall HandleEvent(int32_t code) noexcept override;
  void __stdcall ShowDialog(uint32_t ignored) noexcept override;
  void __stdcall SetParameters(const void* block, int32_t length) noexcept override;
  int32_t __stdcall GetParameters(void* buffer, int32_t length) noexcept override;
  int32_t __stdcall GetParameterSize() noexcept override;
  void __cdecl Destroy(uint32_t flags) noexcept override;

  void SetGrabber(TGrabber* grabber) { grabber_ = grabber; }

 private:
  void SendFilterState(bool on);
  void SendKernelCoeffs();

  std::unique_ptr<TPARkernel> dialog_;  // made by the first ShowDialog
  TGrabber* grabber_ = nullptr;
  TKernelParams parameters_ = kInitialKernelParams;
  bool filterOn_ = false;
};

}  // namespace kd
