#include "plugins/reformat/fconv.h"

#include <exception>

#include "plugins/exports.h"
#include "plugins/host/kdimage.h"
#include "plugins/parameter_block.h"
#include "plugins/reformat/convert.h"
#include "plugins/reformat/fconv_form.h"
#include "plugins/tool_window.h"

namespace kd {
namespace {

void LogConversion(TGrabber& grabber, Conversion conversion) {
  switch (conversion) {
    case Conversion::Copied:
      return grabber.LogText(LogLevel::Trace,
                             "TImgConv::CalculateImage: Just copied image data.\n");
    case Conversion::LineWise:
      return grabber.LogText(LogLevel::Trace,
                             "TImgConv::CalculateImage: Calculated in LINE_WISE mode.\n");
    case Conversion::SingleLine:
      return grabber.LogText(LogLevel::Trace,
                             "TImgConv::CalculateImage: Calculated in SINGLE_LINE mode.\n");
    case Conversion::InvalidMode:
      return grabber.LogText(LogLevel::Error,
                             "TImgConv::CalculateImage: ERROR! Invalid transformation mode!\n");
  }
}

}  // namespace

TFunction* CreateFunction() { return new TImgConv; }

bool OfferGrabber(TFunction* function, TGrabber* grabber) noexcept {
  if (function) static_cast<TImgConv*>(function)->SetGrabber(grabber);
  return true;
}

TImgConv::TImgConv() : TFunction("Image Convert") {
  baseWord_ = 1;
  try {
    dialog_ = std::make_unique<TFormImgConv>(nullptr, *this);
  } catch (const Exception&) {
    // A host without a desktop can still convert images. ShowDialog tries again, and reports.
  }
}

TImgConv::~TImgConv() = default;

void TImgConv::Destroy(uint32_t flags) noexcept { DestroyAs(this, flags); }

int32_t TImgConv::CalculateImage(const TIMAGE* input, TIMAGE* output) noexcept {
  if (!input || !input->data || !output || !output->data) return 1;
  const Conversion conversion = ConvertImage(parameters_, {input->data, ImageBytes(*input)},
                                             {output->data, CapacityOf(*output)}, output->pitch);
  if (grabber_) LogConversion(*grabber_, conversion);
  return 1;
}

// The host owns the images, so the one at the address of the last one built may have been freed
// and made anew, or pointed at other pixels. It is still the one built while it has the pixels and
// the header that it was given here.
bool TImgConv::IsOutputImage(const TIMAGE& image) const {
  return &image == outputImage_ && image.data == outputHeader_.data &&
         image.pitch == outputHeader_.pitch && image.width == outputHeader_.width &&
         image.height == outputHeader_.height &&
         image.bytesPerPixel == outputHeader_.bytesPerPixel &&
         image.bitsPerPixel == outputHeader_.bitsPerPixel;
}

// Of any other image than the last one built, only the header is known.
uint32_t TImgConv::CapacityOf(const TIMAGE& output) const {
  return IsOutputImage(output) ? outputCapacity_ : ImageBytes(output);
}

TIMAGE* TImgConv::CreateOutputImage(const TIMAGE* input) noexcept {
  if (!input) return nullptr;
  if (input->width == 0 || input->height == 0) return ImgCreateFrom(input);

  bufferSize_ = ImageBytes(*input);
  outputImage_ =
      ImgCreate(WidthToHold(*input), input->height, input->bitsPerPixel, input->bytesPerPixel, 0);
  outputCapacity_ = outputImage_ ? ImageBytes(*outputImage_) : 0;
  if (outputImage_) outputHeader_ = *outputImage_;
  SyncInputImage(*input);
  WriteOutputHeader(outputImage_);
  return outputImage_;
}

void TImgConv::SyncInputImage(const TIMAGE& input) {
  if (!AdoptInput(parameters_, input) || !dialog_) return;
  try {
    dialog_->TakeParameters(parameters_);
  } catch (const std::exception&) {
    // The image matters more than its figures in the dialog.
  }
}

void TImgConv::WriteOutputHeader(TIMAGE* image) {
  if (!image) return;
  DescribeOutput(parameters_, CapacityOf(*image), *image);
  ImgUpdate(image);
  if (image == outputImage_) outputHeader_ = *image;
}

void TImgConv::ApplyParameters(const TImgConvParams& block) {
  SetParameters(&block, sizeof(block));
  WriteOutputHeader(outputImage_);
  if (!grabber_) return;
  if (grabber_->IsAcquiring()) {
    grabber_->RestartAcquisition();
  } else {
    grabber_->RefreshImage();
  }
}

int32_t TImgConv::HandleEvent(int32_t /*code*/) noexcept { return 0; }

void TImgConv::ShowDialog(uint32_t /*ignored*/) noexcept { ShowToolWindow(dialog_, *this); }

void TImgConv::SetParameters(const void* block, int32_t length) noexcept {
  parameters_ = ReadParameterBlock<TImgConvParams>(block, length);
}

int32_t TImgConv::GetParameters(void* buffer, int32_t length) noexcept {
  return WriteParameterBlock(parameters_, buffer, length);
}

int32_t TImgConv::GetParameterSize() noexcept { return sizeof(parameters_); }

}  // namespace kd
