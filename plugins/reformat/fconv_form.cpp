/*
 * Runs the dialog on copy_, a private copy of the parameter block that FormShow fetches and the
 * handlers edit. New numbers for the output header pass through ChangeValue, which tests a
 * candidate before it replaces copy_, and reach the function by ApplyToFunction. Tap settings take
 * the other way, ApplyTapSettings. ShowValues then writes copy_ back to the controls, and since
 * that can run click handlers, these calls may nest.
 */
#include "plugins/reformat/fconv_form.h"

#include <string>

#include "forms/text.h"
#include "plugins/reformat/fconv.h"

namespace kd {

TFormImgConv::TFormImgConv(const TForm* owner, TImgConv& function)
    : TForm(owner, "Image conversion properties", bsToolWindow, {355, 489}), function_(function) {
  NoOfTapsUpDown.Associate(NoOfTapsEdit);
  CBMode.SetItemIndex(LINE_WISE);
  OutputPreviewImage.SetPicture(OutputPreviewImageList.front());
}

void TFormImgConv::FormShow() {
  function_.GetParameters(&copy_, sizeof(copy_));
  // An output without width or height starts as a copy of the input's header. The reset also turns
  // the taps off and sets 2 taps, line wise.
  if (copy_.output.width == 0 || copy_.output.height == 0) BResetClick();
  ShowValues(Detail::Full);
}

void TFormImgConv::TakeParameters(const TImgConvParams& block) {
  copy_ = block;
  // The check boxes are left alone here, as a change to one of them would run a handler that hands
  // the block straight back to the function.
  ShowValues(Detail::Numbers);
}

void TFormImgConv::ShowValues(Detail detail) {
  EWidthIn.SetText(std::to_string(copy_.input.width));
  EHeightIn.SetText(std::to_string(copy_.input.height));
  EBitPPIn.SetText(std::to_string(copy_.input.bitsPerPixel));
  EPitchIn.SetText(std::to_string(copy_.input.pitch));
  EWidthOut.SetText(std::to_string(copy_.output.width));
  EHeightOut.SetText(std::to_string(copy_.output.height));
  EBitPPOut.SetText(std::to_string(copy_.output.bitsPerPixel));
  EPitchOut.SetText(std::to_string(copy_.output.pitch));
  if (detail != Detail::Full) return;

  // A box that changes here runs its click handler.
  CBGreyscale.SetChecked((copy_.output.flags & IMG_GREYSCALE) && copy_.output.bitsPerPixel > 8);
  // The handler stores the same state and calls ShowValues again; that inner call finds the box
  // already right and goes no deeper.
  CBEnableTapTransformation.SetChecked(copy_.tapTransformation != 0);

  const bool tapsOn = CBEnableTapTransformation.Checked();
  LNoOfTaps.SetEnabled(tapsOn);
  NoOfTapsEdit.SetEnabled(tapsOn);
  NoOfTapsUpDown.SetEnabled(tapsOn);
  CBMode.SetEnabled(tapsOn);
  NoOfTapsEdit.SetText(std::to_string(TapCount(copy_)));
  NoOfTapsUpDown.SetPosition(TapCount(copy_));
  CBMode.SetItemIndex(copy_.tapMode);

  const size_t preview = PreviewIndex(copy_);
  // With taps on, 2 taps and mode 255 give 2 + 3 * 255 - 1 = 766, far past the seven pictures, so
  // the picture shown before stays.
  if (preview < OutputPreviewImageList.size()) {
    OutputPreviewImage.SetPicture(OutputPreviewImageList[preview]);
  }
}

bool TFormImgConv::IsValidOutput(const TImgConvParams& block) const {
  return OutputFits(block, function_.GetBufferSize());
}

void TFormImgConv::ApplyToFunction() { function_.ApplyParameters(copy_); }

// The next image uses the new taps; neither its header nor the grabber need to know.
void TFormImgConv::ApplyTapSettings() {
  function_.SetParameters(&copy_, sizeof(copy_));
  ShowValues(Detail::Full);
}

// A value that is refused is replaced on the screen by the old one.
void TFormImgConv::ChangeValue(int word, int32_t value) {
  TImgConvParams changed = copy_;
  SetWord(changed, word, value);
  // Doubling too large a value gives a negative number and halving 1 gives 0, so both end here and
  // copy_ keeps its old word.
  if (value > 0 && IsValidOutput(changed)) copy_ = changed;
  ApplyToFunction();
  ShowValues(Detail::Full);
}

void TFormImgConv::StepValue(int word, Step step) {
  ChangeValue(word, Stepped(GetWord(copy_, word), step));
}

void TFormImgConv::MulUpDownClick(TUpDown& sender, Arrow arrow) {
  StepValue(sender.Tag(), arrow == Arrow::Up ? Step::Double : Step::Halve);
}

void TFormImgConv::FastUpDownClick(TUpDown& sender, Arrow arrow) {
  StepValue(sender.Tag(), arrow == Arrow::Up ? Step::Plus8 : Step::Minus8);
}

void TFormImgConv::SlowUpDownClick(TUpDown& sender, Arrow arrow) {
  StepValue(sender.Tag(), arrow == Arrow::Up ? Step::Plus1 : Step::Minus1);
}

void TFormImgConv::OnExitEdit(TEdit& sender) {
  const int32_t value = StrToInt(sender.Text());
  // Leaving a box whose number is unchanged must not hand the block over again.
  if (value != GetWord(copy_, sender.Tag())) ChangeValue(sender.Tag(), value);
}

void TFormImgConv::OnNoOfTapsUpDownClick(TUpDown& sender, Arrow /*arrow*/) {
  const int position = sender.Position();
  if (position >= kMinTaps && position <= kMaxTaps) copy_.tapCount = position;
  ApplyTapSettings();
}

// Typed text selects no item, which gives the invalid mode 255.
void TFormImgConv::OnChangeCBMode() {
  copy_.tapMode = static_cast<uint8_t>(CBMode.ItemIndex());
  ApplyTapSettings();
}

void TFormImgConv::CBEnableTapTransformationClick() {
  copy_.tapTransformation = CBEnableTapTransformation.Checked();
  ApplyTapSettings();
}

void TFormImgConv::CBGreyscaleClick() {
  copy_.output.flags &= ~IMG_GREYSCALE;
  if (CBGreyscale.Checked()) copy_.output.flags |= IMG_GREYSCALE;
  // No ShowValues follows, since no other control depends on this flag.
  ApplyToFunction();
}

void TFormImgConv::BResetClick() {
  function_.CopyInputHeader(copy_.output);
  copy_.tapTransformation = 0;
  copy_.tapCount = kMinTaps;
  copy_.tapMode = LINE_WISE;
  ApplyToFunction();
  ShowValues(Detail::Full);
}

}  // namespace kd
