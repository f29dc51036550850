/*
 * Creates a control's window as a child of the form and enters the control in the form's table,
 * through which the form routes notifications back to it. No window handle is stored: each
 * operation looks it up by form and number, so a destroyed form yields null and not a stale
 * handle.
 */
#include "forms/control.h"

#include "forms/exception.h"
#include "forms/form.h"

namespace kd {

// owner_ is declared before id_, which needs it to draw a free number.
TControl::TControl(const TContainer* parent, Bounds bounds, const Kind& kind, const char* text)
    : owner_(parent->Form()), id_(kind.id ? kind.id : owner_.nextControlId_++) {
  const Bounds place = parent->Place(bounds);
  if (!CreateWindowExA(kind.extendedStyle, kind.windowClass, text,
                       WS_CHILD | WS_VISIBLE | kind.style, place.left, place.top, place.width,
                       place.height, FormHandle(), reinterpret_cast<HMENU>(id_), nullptr,
                       nullptr)) {
    throw Exception("A control could not be created");
  }
  Send(WM_SETFONT, reinterpret_cast<WPARAM>(owner_.Font()));
  // Notifications sent while the window was being created found no entry and were dropped.
  owner_.controls_[id_] = this;
}

TControl::~TControl() { owner_.controls_.erase(id_); }

HWND TControl::FormHandle() const { return owner_.Handle(); }

HWND TControl::Handle() const {
  const HWND form = FormHandle();
  return form ? GetDlgItem(form, id_) : nullptr;
}

LRESULT TControl::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
  return SendMessageA(Handle(), message, wParam, lParam);
}

std::string TControl::Text() const {
  // One more than the length, because GetWindowTextA also writes a terminating zero; the resize
  // cuts it off again.
  std::string text(GetWindowTextLengthA(Handle()) + 1, '\0');
  text.resize(GetWindowTextA(Handle(), text.data(), text.size()));
  return text;
}

void TControl::SetText(const std::string& text) {
  if (text != Text()) SetWindowTextA(Handle(), text.c_str());
}

bool TControl::Enabled() const { return IsWindowEnabled(Handle()); }

void TControl::SetEnabled(bool enabled) {
  // With the focus on a disabled control, the whole form would be deaf to the keyboard.
  if (!enabled && GetFocus() == Handle()) SendMessageA(FormHandle(), WM_NEXTDLGCTL, 0, FALSE);
  EnableWindow(Handle(), enabled);
}

}  // namespace kd
