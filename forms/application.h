// The forms and the message loop of a program.
#pragma once

#include <memory>
#include <vector>

#include "forms/form.h"

namespace kd {

class TApplication {
 public:
  TApplication() = default;
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The first form is the main form, and the owner of the others.
  template <typename Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>(forms_.empty() ? nullptr : forms_.front().get());
    reference = form.get();
    forms_.push_back(std::move(form));
  }

  // Shows the main form and delivers messages until it is closed.
  void Run();

 private:
  std::vector<std::unique_ptr<TForm>> forms_;
};

}  // namespace kd
