// convolve's tool window: a choice of the built-in kernels. Its edits only display.
#pragma once

#include <string>
#include <vector>

#include "forms/controls.h"
#include "forms/form.h"
#include "plugins/convolve/kernels.h"

namespace kd {

class TARKernel;

class TPARkernel : public TForm {
 public:
  TPARkernel(const TForm* owner, TARKernel& function);

 private:
  using Self = TPARkernel;

  // Static because CBKernel's initializer calls it while the form is still being built.
  static std::vector<std::string> KernelNames();
  void ShowValues();
  void ApplyToFunction();

  void FormShow() override;
  void CBKernelChange();

  // The function owns this form through its unique_ptr, so the reference stays valid for the
  // form's life.
  TARKernel& function_;
  // Zero until FormShow fills it. A choice sends the whole block back, not just the changed
  // fields.
  TKernelParams copy_{};

  // clang-format off
  TLabel    Label3  {this, { 16,  16},         "Filter:"};
  TComboBox CBKernel{this, { 64,   8}, 121,    KernelNames(), On(&Self::CBKernelChange)};
  // The nine edits go row by row, as Coefficients does. Neighbours overlap by one pixel: 64 + 41
  // is 105, while E12 starts at 104. The texts equal kInitialKernelParams and last until
  // ShowValues replaces them.
  TEdit     E11     {this, { 64,  40, 41, 21}, {"-127"}};
  TEdit     E12     {this, {104,  40, 41, 21}, {"127"}};
  TEdit     E13     {this, {144,  40, 41, 21}, {"-127"}};
  TEdit     E21     {this, { 64,  60, 41, 21}, {"-127"}};
  TEdit     E22     {this, {104,  60, 41, 21}, {"127"}};
  TEdit     E23     {this, {144,  60, 41, 21}, {"-127"}};
  TEdit     E31     {this, { 64,  80, 41, 21}, {"-127"}};
  TEdit     E32     {this, {104,  80, 41, 21}, {"127"}};
  TEdit     E33     {this, {144,  80, 41, 21}, {"-127"}};
  TLabel    Label1  {this, {  8, 117},         "Shift Right:"};
  TEdit     EGain   {this, { 64, 112, 41, 21}, {"1"}};
  TLabel    Label2  {this, { 26, 141},         "Offset:"};
  TEdit     EOffset {this, { 64, 136, 41, 21}, {"0"}};
  // clang-format on
};

}  // namespace kd
