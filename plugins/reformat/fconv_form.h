// reformat's tool window. It edits a copy of the parameter block and hands every change back.
#pragma once

#include "forms/buttons.h"
#include "forms/controls.h"
#include "forms/form.h"
#include "plugins/reformat/params.h"
#include "plugins/reformat/previews.h"

namespace kd {

class TImgConv;

// Members are built in the order of their declaration, so the group boxes and the pointers to them
// must stay ahead of the controls that use them.
class TFormImgConv : public TForm {
 public:
  // `function` is kept by reference and must outlive the window.
  TFormImgConv(const TForm* owner, TImgConv& function);

  // For a block that a new input image has changed.
  void TakeParameters(const TImgConvParams& block);

 private:
  using Self = TFormImgConv;
  // Numbers rewrites the eight header fields alone. Full also sets the check boxes, the tap
  // controls and the preview, which may run click handlers.
  enum class Detail { Numbers, Full };

  // These arrows carry no value: their handlers read the tag and the direction and ignore the
  // position.
  static constexpr TUpDown::Range kEndless{-32000, 32000, 0, false};
  // Here the position is the tap count itself, within the same bounds that TapCount accepts.
  static constexpr TUpDown::Range kTapRange{kMinTaps, kMaxTaps, kMinTaps, true};

  void ShowValues(Detail detail);
  bool IsValidOutput(const TImgConvParams& block) const;
  void StepValue(int word, Step step);
  // `word` is a BlockWord, taken from the sender's tag. A value of 0 or less, or one whose output
  // would not fit the function's buffer, is dropped.
  void ChangeValue(int word, int32_t value);
  void ApplyToFunction();
  // Tap settings change neither the size nor the pitch of the output, so they skip IsValidOutput.
  void ApplyTapSettings();

  void FormShow() override;
  void BResetClick();
  void CBGreyscaleClick();
  void CBEnableTapTransformationClick();
  // Serves the four output fields; the tag tells which word the text belongs to.
  void OnExitEdit(TEdit& sender);
  void OnNoOfTapsUpDownClick(TUpDown& sender, Arrow arrow);
  void MulUpDownClick(TUpDown& sender, Arrow arrow);
  void FastUpDownClick(TUpDown& sender, Arrow arrow);
  void SlowUpDownClick(TUpDown& sender, Arrow arrow);
  void OnChangeCBMode();

  TImgConv& function_;
  TImgConvParams copy_{};
  // Drawn once for each window. The constructor shows the front picture, so the list must not be
  // empty, and PreviewIndex counts on its order.
  TImageList OutputPreviewImageList = DrawPreviews();

  // clang-format off
  TGroupBox GBInputImageParameters{this, {10, 10, 120, 190}, "Input image paramters:"};
  // Must stand between the box and its controls, which read this pointer while they are being
  // built.
  const TContainer* in_ = &GBInputImageParameters;
  TLabel  lPitchIn        {in_,  {  8,  44},         "Pitch:"};
  TLabel  LWidthIn        {in_,  {  8,  74},         "Width:"};
  TLabel  LHeightIn       {in_,  {  8, 104},         "Height:"};
  TLabel  LBitPPIn        {in_,  {  8, 134},         "Bit/Pixel:"};
  // The input fields have neither tag nor exit handler, as they only report the header of the last
  // image.
  TEdit   EPitchIn        {in_,  { 58,  40, 54, 21}, {.readOnly = true}};
  TEdit   EWidthIn        {in_,  { 58,  70, 54, 21}, {.readOnly = true}};
  TEdit   EHeightIn       {in_,  { 58, 100, 54, 21}, {.readOnly = true}};
  TEdit   EBitPPIn        {in_,  { 58, 130, 54, 21}, {.readOnly = true}};

  TGroupBox GBOutputImageParameters{this, {140, 10, 205, 190}, "Output image parameters:"};
  const TContainer* out_ = &GBOutputImageParameters;
  TLabel  LPitchOut       {out_, {  8,  44},         "Pitch:"};
  TLabel  LWidthOut       {out_, {  8,  74},         "Width:"};
  TLabel  LHeightOut      {out_, {  8, 104},         "Height:"};
  TLabel  LBitPPOut       {out_, {  8, 134},         "Bit/Pixel:"};
  TEdit   EPitchOut       {out_, { 58,  40, 58, 21}, {.tag = kPitchWord,  .onExit = On(&Self::OnExitEdit)}};
  TEdit   EWidthOut       {out_, { 58,  70, 58, 21}, {.tag = kWidthWord,  .onExit = On(&Self::OnExitEdit)}};
  TEdit   EHeightOut      {out_, { 58, 100, 58, 21}, {.tag = kHeightWord, .onExit = On(&Self::OnExitEdit)}};
  TEdit   EBitPPOut       {out_, { 58, 130, 58, 21}, {.tag = kBitsWord,   .onExit = On(&Self::OnExitEdit)}};
  TLabel  LMulDiv2        {out_, {125,  22},         "*/2"};
  // Up on the width row with 320 in the block sends word 3 and Step::Double, so ChangeValue is
  // asked for 640.
  TUpDown PitchMulUpDown  {out_, {124,  40, 17, 21}, kEndless, kPitchWord,  On(&Self::MulUpDownClick)};
  TUpDown WidthMulUpDown  {out_, {124,  70, 17, 21}, kEndless, kWidthWord,  On(&Self::MulUpDownClick)};
  TUpDown HeightMulUpDown {out_, {124, 100, 17, 21}, kEndless, kHeightWord, On(&Self::MulUpDownClick)};
  TUpDown BppMulUpDown    {out_, {124, 130, 17, 21}, kEndless, kBitsWord,   On(&Self::MulUpDownClick)};
  TLabel  LAddSub8        {out_, {151,  22},         "+-8"};
  TUpDown PitchFastUpDown {out_, {150,  40, 17, 21}, kEndless, kPitchWord,  On(&Self::FastUpDownClick)};
  TUpDown WidthFastUpDown {out_, {150,  70, 17, 21}, kEndless, kWidthWord,  On(&Self::FastUpDownClick)};
  TUpDown HeightFastUpDown{out_, {150, 100, 17, 21}, kEndless, kHeightWord, On(&Self::FastUpDownClick)};
  // From 8 bits, Up asks for 16, while Down asks for 0 and is refused.
  TUpDown BppFastUpDown   {out_, {150, 130, 17, 21}, kEndless, kBitsWord,   On(&Self::FastUpDownClick)};
  TLabel  LAddSub1        {out_, {177,  22},         "+-1"};
  TUpDown PitchSlowUpDown {out_, {176,  40, 17, 21}, kEndless, kPitchWord,  On(&Self::SlowUpDownClick)};
  TUpDown WidthSlowUpDown {out_, {176,  70, 17, 21}, kEndless, kWidthWord,  On(&Self::SlowUpDownClick)};
  TUpDown HeightSlowUpDown{out_, {176, 100, 17, 21}, kEndless, kHeightWord, On(&Self::SlowUpDownClick)};
  TUpDown BppSlowUpDown   {out_, {176, 130, 17, 21}, kEndless, kBitsWord,   On(&Self::SlowUpDownClick)};
  TCheckBox CBGreyscale   {out_, { 58, 162, 97, 17}, "Greyscale", On(&Self::CBGreyscaleClick)};

  TGroupBox GBMultipleTapTransformation{this, {10, 210, 335, 100}, "Multiple tap transformation:"};
  const TContainer* taps_ = &GBMultipleTapTransformation;
  TCheckBox CBEnableTapTransformation{taps_, {8, 26, 180, 17}, "Enable tap transformation",
                                      On(&Self::CBEnableTapTransformationClick)};
  TLabel    LNoOfTaps     {taps_, {  8, 64},         "No. of taps:"};
  TEdit     NoOfTapsEdit  {taps_, { 72, 60, 30, 21}, {.text = "2", .readOnly = true}};
  // The tag is 0 because the handler does not read it. The constructor ties these arrows to
  // NoOfTapsEdit.
  TUpDown   NoOfTapsUpDown{taps_, {103, 60, 17, 21}, kTapRange, 0, On(&Self::OnNoOfTapsUpDownClick)};
  // The items must keep the order of TapMode, since the index is stored as the mode: 0 is line
  // wise, 1 is single line.
  TComboBox CBMode        {taps_, {138, 60}, 185,    {"Apply line wise", "Apply on single line"},
                           On(&Self::OnChangeCBMode)};

  TGroupBox GBOutputPreview   {this,             { 10, 320, 335, 116}, "Output preview:"};
  TPanel    PanelModeImages   {&GBOutputPreview, { 63,  26, 209,  73}, Bevel::Line};
  // At 1, 1 a picture of 207 by 71 leaves a border of one pixel inside the panel of 209 by 73.
  TImage    OutputPreviewImage{&PanelModeImages, {  1,   1, kPreviewWidth, kPreviewHeight}};
  TButton   BReset            {this,             {270, 451,  75,  25}, "Reset", On(&Self::BResetClick)};
  // clang-format on
};

}  // namespace kd
