/*
 * Works on a private copy of the function's parameters: FormShow fetches it, a choice in CBKernel
 * overwrites it from KernelTable, and ApplyToFunction hands it back, which also sends it to the
 * grabber.
 */
#include "plugins/convolve/parkern_form.h"

#include "plugins/convolve/parkern.h"

namespace kd {

TPARkernel::TPARkernel(const TForm* owner, TARKernel& function)
    : TForm(owner, "Filter Properties", bsToolWindow, {195, 161}), function_(function) {
  CBKernel.SetText("Select Filter");
}

std::vector<std::string> TPARkernel::KernelNames() {
  std::vector<std::string> names;
  // Keeps the table's order, so that an item's index is also its row.
  for (const TKernelDef& kernel : KernelTable) names.emplace_back(kernel.name);
  return names;
}

void TPARkernel::FormShow() {
  function_.GetParameters(&copy_, sizeof(copy_));
  ShowValues();
}

void TPARkernel::ShowValues() {
  auto coefficient = copy_.coefficients.begin();
  for (TEdit* edit : {&E11, &E12, &E13, &E21, &E22, &E23, &E31, &E32, &E33}) {
    edit->SetText(std::to_string(*coefficient++));
  }
  EGain.SetText(std::to_string(copy_.shift));
  EOffset.SetText(std::to_string(copy_.offset));
  // An index past the table, such as 10, shows item 0, but copy_ keeps it.
  CBKernel.SetItemIndex(copy_.kernelIndex < KernelCount ? copy_.kernelIndex : 0);
}

void TPARkernel::CBKernelChange() {
  const int index = CBKernel.ItemIndex();
  if (index < 0 || index >= KernelCount) return;
  const TKernelDef& kernel = KernelTable[index];
  // The reserved fields stay as FormShow fetched them.
  copy_.kernelIndex = index;
  copy_.shift = kernel.shift;
  copy_.offset = kernel.offset;
  copy_.coefficients = kernel.coefficients;
  ShowValues();
  ApplyToFunction();
}

void TPARkernel::ApplyToFunction() { function_.SetParameters(&copy_, sizeof(copy_)); }

}  // namespace kd
