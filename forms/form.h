// A top-level window whose controls are members of the derived class. It is a Windows dialog, which
// brings the keyboard handling along and leaves no window class behind when a DLL is unloaded.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "forms/bitmap.h"
#include "forms/control.h"

namespace kd {

enum TBorderStyle { bsDialog, bsToolWindow };
enum TModalResult { mrNone, mrOk, mrCancel };

// Windows chooses the position. An exception that leaves an event handler is shown, and the form
// goes on.
class TForm : public TContainer {
 public:
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;
  virtual ~TForm();

  // Null once the window is gone: it ends with its thread, and a host may destroy it.
  HWND Handle() const;
  bool RunsOnThisThread() const;
  // Shown and not closed since, though Windows may be hiding it.
  bool IsOpen() const { return open_ && Handle(); }
  HFONT Font() const { return font_.get(); }

  void Show();
  // For a DLL, whose host's message loop knows nothing of the form and its keys.
  void ShowInHostLoop();
  // Waits, with the owner disabled, until a handler sets the modal result or the form is closed.
  TModalResult ShowModal();
  // Hides the form; it can be shown again.
  void Close();

  // Waits for one message of the thread and delivers it. False when the thread is to quit.
  static bool HandleMessage();

 protected:
  TForm(const TForm* owner, const char* caption, TBorderStyle border, SIZE client);

  void SetClientSize(SIZE client);
  void SetModalResult(TModalResult result);

  // A member function of the form as an event handler.
  template <typename Derived, typename... Arguments>
  auto On(void (Derived::*handler)(Arguments...)) {
    return [this, handler](Arguments... arguments) {
      (static_cast<Derived*>(this)->*handler)(arguments...);
    };
  }

  // Runs each time the form is about to be shown.
  virtual void FormShow() {}

 private:
  friend class TControl;

  static constexpr int kFirstControlId = 100;  // above IDOK and its kin

  static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) noexcept;
  static LRESULT CALLBACK HostLoopHook(int code, WPARAM removal, LPARAM message) noexcept;
  static bool HandleKey(MSG& message);

  bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  TControl* FindControl(int id) const;
  void ShowErrorLater(const char* message) noexcept;
  void RemoveHook();
  void WakeLoop() const;

  GdiObject<HFONT> font_ = CreateFormFont();
  HWND window_ = nullptr;
  HHOOK hook_ = nullptr;
  std::map<int, TControl*> controls_;
  int nextControlId_ = kFirstControlId;
  bool open_ = false;
  bool modal_ = false;
  TModalResult modalResult_ = mrNone;
  std::string pendingError_;
};

}  // namespace kd
