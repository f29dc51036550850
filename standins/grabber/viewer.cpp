#include "standins/grabber/viewer.h"

#include "forms/exception.h"
#include "standins/grabber/capture.h"

namespace kd::standin {

constexpr int kMargin = 16;

TViewer::TViewer(const std::string& configuration, const std::string& iniFile)
    : TForm(nullptr, ("kdSnapdeck - " + configuration).c_str(), bsDialog, {}) {
  try {
    picture_ = CapturePicture(iniFile);
    image_.emplace(this, Bounds{0, 0, picture_->Width(), picture_->Height()});
    image_->SetPicture(*picture_);
    SetClientSize({picture_->Width(), picture_->Height()});
  } catch (const Exception& error) {
    failure_.emplace(this, POINT{kMargin, kMargin}, error.what());
    RECT text{};
    GetClientRect(failure_->Handle(), &text);
    SetClientSize({text.right + 2 * kMargin, text.bottom + 2 * kMargin});
  }
}

}  // namespace kd::standin
