// Shows a function's dialog on the thread that asks for it.
#pragma once

#include <exception>
#include <memory>

#include "forms/exception.h"

namespace kd {

// A window stays with the thread that made it, so one that is gone or elsewhere is made anew.
template <typename Form, typename Function>
void ShowToolWindow(std::unique_ptr<Form>& dialog, Function& function) noexcept {
  try {
    if (!dialog || !dialog->RunsOnThisThread()) dialog = std::make_unique<Form>(nullptr, function);
    dialog->ShowInHostLoop();
  } catch (const std::exception& error) {
    ShowException(nullptr, error.what());
  }
}

}  // namespace kd
