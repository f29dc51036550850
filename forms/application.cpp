/*
 * Owns a program's forms and runs its message loop.
 */
#include "forms/application.h"

namespace kd {

// From the back, so that the main form, which owns the others, goes last.
TApplication::~TApplication() {
  while (!forms_.empty()) forms_.pop_back();
}

// Needs at least one CreateForm before it.
void TApplication::Run() {
  TForm& mainForm = *forms_.front();
  mainForm.Show();
  while (mainForm.IsOpen() && TForm::HandleMessage()) continue;
}

}  // namespace kd
