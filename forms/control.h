// What all controls share: a place on a form, a Windows control, and events.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace kd {

class TForm;

struct Bounds {
  int left;
  int top;
  int width;
  int height;
};

using Event = std::function<void()>;

// A form, or a group box or panel on it. A control's bounds count from its parent's corner.
class TContainer {
 public:
  TForm& Form() const { return form_; }
  // `bounds` in the coordinates of the form.
  Bounds Place(Bounds bounds) const {
    return {origin_.x + bounds.left, origin_.y + bounds.top, bounds.width, bounds.height};
  }

 protected:
  explicit TContainer(TForm* form) : form_(*form), origin_{} {}
  TContainer(const TContainer* parent, Bounds bounds)
      : form_(parent->form_), origin_{parent->Place(bounds).left, parent->Place(bounds).top} {}

 private:
  TForm& form_;
  POINT origin_;
};

// Controls are members of their form. The order of their declarations is the tab order.
class TControl {
 public:
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  // Null once the form's window is gone; the operations then do nothing.
  HWND Handle() const;
  std::string Text() const;
  // The same text again changes nothing and raises no event.
  void SetText(const std::string& text);
  bool Enabled() const;
  void SetEnabled(bool enabled);

 protected:
  struct Kind {
    const char* windowClass;
    DWORD style;
    DWORD extendedStyle = 0;
    int id = 0;  // IDOK answers Enter, IDCANCEL Escape; 0 takes a free number
  };

  TControl(const TContainer* parent, Bounds bounds, const Kind& kind, const char* text = "");
  virtual ~TControl();

  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  HWND FormHandle() const;

  template <typename Handler, typename... Arguments>
  static void Raise(const Handler& handler, Arguments&&... arguments) {
    if (handler) handler(arguments...);
  }

 private:
  friend class TForm;

  // What the control's window tells the form: WM_COMMAND, WM_NOTIFY and WM_DRAWITEM.
  virtual void Command(UINT /*code*/) {}
  virtual LRESULT Notify(const NMHDR& /*header*/) { return 0; }
  virtual void Draw(HDC /*context*/) {}

  TForm& owner_;
  int id_;
};

}  // namespace kd
