/*
 * Records what a plug-in asks of the grabber as text in calls_, and answers its queries from the
 * public fields that a test sets. The constructor registers each static function under its number.
 */
#include "tests/plugins/grabber.h"

#include <utility>

namespace kd::test {

Grabber::Grabber() {
  Provide(9, RefreshImage);
  Provide(17, SendCommand);
  Provide(18, RestartAcquisition);
  Provide(26, IsAcquiring);
  Provide(29, GetGrabberCaps);
  Provide(63, GetGrabberType);
  Provide(114, LogText);
}

std::vector<std::string> Grabber::TakeCalls() { return std::exchange(calls_, {}); }

void Grabber::RefreshImage(Grabber* self) { self->calls_.emplace_back("refresh"); }
void Grabber::SendCommand(Grabber* self, const char* text) { self->calls_.emplace_back(text); }
void Grabber::RestartAcquisition(Grabber* self) { self->calls_.emplace_back("restart"); }
// The set bit lies above the low byte, so a caller that looks at 8 bits would read false.
int32_t Grabber::IsAcquiring(Grabber* self) { return self->acquiring ? 0x100 : 0; }
// The pointer is renewed on each call, so a test may resize caps in between.
uint8_t** Grabber::GetGrabberCaps(Grabber* self) {
  self->capsPointer_ = self->capsShape == Caps::NoRecord ? nullptr : self->caps.data();
  return self->capsShape == Caps::NoPointer ? nullptr : &self->capsPointer_;
}
uint32_t Grabber::GetGrabberType(Grabber* self) { return (self->typeAbove & ~0xFFU) | self->type; }
void Grabber::LogText(Grabber* self, int32_t level, const char* text, ...) {
  self->calls_.push_back(std::to_string(level) + " " + text);
}

}  // namespace kd::test
