/*
 * Turns the stored parameter block and the host's events into text commands for the grabber.
 * OfferGrabber stores a fitting grabber; until then both senders return without sending.
 * SetParameters, called by the host or by the dialog, sends the coefficients and the shift and
 * offset, while HandleEvent sends only the on or off state.
 */
#include "plugins/convolve/parkern.h"

#include <algorithm>
#include <cstdio>

#include "plugins/convolve/parkern_form.h"
#include "plugins/exports.h"
#include "plugins/parameter_block.h"
#include "plugins/tool_window.h"

namespace kd {
namespace {

constexpr uint8_t kRequiredCaps = 0xD0;
constexpr uint8_t kRefusedTypes[] = {9, 15};

constexpr int32_t kEventFilterOn = 2;
constexpr int32_t kEventFilterOff = 3;

// The command buffers are static, so the text is still there for a grabber that reads it late.
constexpr size_t kCommandSize = 512;

bool HasKernelFilter(TGrabber& grabber) {
  const GrabberCaps* const* caps = grabber.GetGrabberCaps();
  // All the bits of 0xD0 must be set: 0xC0 stays 0xC0 under the mask and is refused, 0xF0 becomes
  // 0xD0 and passes.
  if (!caps || !*caps || ((*caps)->bits & kRequiredCaps) != kRequiredCaps) return false;
  return std::ranges::count(kRefusedTypes, grabber.GetGrabberType()) == 0;
}

}  // namespace

TFunction* CreateFunction() { return new TARKernel; }

// A refusal leaves an earlier grabber in place. The cast holds because CreateFunction makes only
// TARKernel objects.
bool OfferGrabber(TFunction* function, TGrabber* grabber) noexcept {
  if (!grabber || !HasKernelFilter(*grabber) || !function) return false;
  static_cast<TARKernel*>(function)->SetGrabber(grabber);
  return true;
}

TARKernel::TARKernel() : TFunction("Filter (KDarden)") { baseWord_ = 1; }

// Defined here because unique_ptr needs the complete TPARkernel to delete it.
TARKernel::~TARKernel() = default;

void TARKernel::Destroy(uint32_t flags) noexcept { DestroyAs(this, flags); }

void TARKernel::SendFilterState(bool on) {
  if (!grabber_) return;
  static char command[kCommandSize];
  std::snprintf(command, sizeof(command), "SETKERNELFILTER %d", on ? 1 : 0);
  grabber_->SendCommand(command);
}

void TARKernel::SendKernelCoeffs() {
  if (!grabber_) return;
  static char command[kCommandSize];
  const Coefficients& c = parameters_.coefficients;
  std::snprintf(command, sizeof(command), "SET3X3KERNELCOEFF %d %d %d %d %d %d %d %d %d %d %d",
                c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], parameters_.shift,
                parameters_.offset);
  grabber_->SendCommand(command);
}

int32_t TARKernel::HandleEvent(int32_t code) noexcept {
  if (code == kEventFilterOn) filterOn_ = true;
  if (code == kEventFilterOff) filterOn_ = false;
  // Sent for every code: one other than 2 or 3 repeats the last state.
  SendFilterState(filterOn_);
  return 0;
}

void TARKernel::ShowDialog(uint32_t /*ignored*/) noexcept { ShowToolWindow(dialog_, *this); }

void TARKernel::SetParameters(const void* block, int32_t length) noexcept {
  // A short or null block still replaces everything, with zeros for the bytes it lacks.
  parameters_ = ReadParameterBlock<TKernelParams>(block, length);
  SendKernelCoeffs();
}

int32_t TARKernel::GetParameters(void* buffer, int32_t length) noexcept {
  return WriteParameterBlock(parameters_, buffer, length);
}

int32_t TARKernel::GetParameterSize() noexcept { return sizeof(parameters_); }

}  // namespace kd
