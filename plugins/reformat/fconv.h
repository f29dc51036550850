// "Image Convert": gives each image a new header, and copies its bytes or re-orders its taps.
#pragma once

#include <memory>

#include "plugins/host/function.h"
#include "plugins/host/grabber.h"
#include "plugins/reformat/params.h"

namespace kd {

class TFormImgConv;

class TImgConv final : public TFunction {
 public:
  TImgConv();
  ~TImgConv();

  int32_t __stdcall CalculateImage(const TIMAGE* input, TIMAGE* output) noexcept override;
  TIMAGE* __stdcall CreateOutputImage(const TIMAGE* input) noexcept override;
  int32_t __stdcall HandleEvent(int32_t code) noexcept override;
  void __stdcall ShowDialog(uint32_t ignored) noexcept override;
  void __stdcall SetParameters(const void* block, int32_t length) noexcept override;
  int32_t __stdcall GetParameters(void* buffer, int32_t length) noexcept override;
  int32_t __stdcall GetParameterSize() noexcept override;
  void __cdecl Destroy(uint32_t flags) noexcept override;

  void SetGrabber(TGrabber* grabber) { grabber_ = grabber; }
  uint32_t GetBufferSize() const { return bufferSize_; }
  void CopyInputHeader(TIMAGE& destination) const { destination = parameters_.input; }
  // Sets the block, rewrites the output image's header and has the grabber show the result.
  void ApplyParameters(const TImgConvParams& block);

 private:
  void SyncInputImage(const TIMAGE& input);
  void WriteOutputHeader(TIMAGE* image);
  bool IsOutputImage(const TIMAGE& image) const;
  uint32_t CapacityOf(const TIMAGE& output) const;

  std::unique_ptr<TFormImgConv> dialog_;
  TImgConvParams parameters_{};
  TGrabber* grabber_ = nullptr;
  TIMAGE* outputImage_ = nullptr;  // the last one built; the host owns it
  TIMAGE outputHeader_{};          // the header that it was last given here
  uint32_t bufferSize_ = 0;        // bytes of the input that it was built for
  uint32_t outputCapacity_ = 0;    // bytes that it has, whatever its header says by now
};

}  // namespace kd
