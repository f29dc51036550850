/*
 * Runs forms as modeless dialogs of Windows, with the object's address kept in the window's
 * DWLP_USER slot. DialogProcedure finds the object there and Dispatch passes notifications to the
 * control with the matching number. Messages come from HandleMessage in this module's own loops,
 * or from a host program's loop, where a hook filters the keys; both ways share HandleKey. Closing
 * only hides the window, so a form can be shown again until its destructor runs.
 */
#include "forms/form.h"

#include <commctrl.h>

#include <utility>

#include "forms/exception.h"

namespace kd {
namespace {

constexpr UINT kShowErrorMessage = WM_APP;
constexpr short kDefaultPosition = SHRT_MIN;  // CW_USEDEFAULT as a dialog template holds it

// No menu, the standard class, no caption and no controls.
struct alignas(DWORD) EmptyDialog {
  DLGTEMPLATE header;
  WORD menu;
  WORD windowClass;
  WORD caption;
};

// During a menu or a move the keys steer that, so HandleKey must not take them for the dialog.
bool InMenuOrMove() {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return GetGUIThreadInfo(GetCurrentThreadId(), &info) &&
         (info.flags & (GUI_INMENUMODE | GUI_INMOVESIZE));
}

}  // namespace

TForm::TForm(const TForm* owner, const char* caption, TBorderStyle border, SIZE client)
    : TContainer(this) {
  InitCommonControls();
  EmptyDialog dialog{};
  dialog.header.style = WS_CAPTION | WS_SYSMENU | (border == bsDialog ? DS_MODALFRAME : 0);
  dialog.header.dwExtendedStyle = border == bsToolWindow ? WS_EX_TOOLWINDOW : 0;
  dialog.header.x = kDefaultPosition;
  window_ = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), &dialog.header,
                                       owner ? owner->Handle() : nullptr, DialogProcedure, 0);
  if (!window_) throw Exception("A window could not be created");
  // Messages sent during creation find a null pointer here and get the default handling. From now
  // on they reach this object.
  SetWindowLongPtrA(window_, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
  SetWindowTextA(window_, caption);
  SetClientSize(client);
}

TForm::~TForm() {
  RemoveHook();
  const HWND window = Handle();
  if (!window) return;
  // Cuts the link first, so that messages sent during the destruction do not reach an object whose
  // derived part is already gone.
  SetWindowLongPtrA(window, DWLP_USER, 0);
  if (DestroyWindow(window)) return;

  // Only its own thread can destroy it, and by then this code may be unloaded.
  SetWindowLongPtrA(window, DWLP_DLGPROC, 0);
  // DefWindowProcA answers the WM_CLOSE below by destroying the window, on the window's own
  // thread.
  const FARPROC plainProcedure = GetProcAddress(GetModuleHandleA("user32.dll"), "DefWindowProcA");
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(plainProcedure));
  PostMessageA(window, WM_CLOSE, 0, 0);
}

HWND TForm::Handle() const {
  // Windows hands the number of a destroyed window out again.
  const bool valid = IsWindow(window_) &&
                     GetWindowLongPtrA(window_, DWLP_USER) == reinterpret_cast<LONG_PTR>(this);
  return valid ? window_ : nullptr;
}

// False as well once the window is gone, since the thread number is then 0.
bool TForm::RunsOnThisThread() const {
  return GetWindowThreadProcessId(Handle(), nullptr) == GetCurrentThreadId();
}

// The frame grows outwards from the client area, so left and top turn negative: with 3 pixels on
// each side, a width of 200 gives -3 to 203, which is 206.
void TForm::SetClientSize(SIZE client) {
  RECT frame{0, 0, client.cx, client.cy};
  AdjustWindowRectEx(&frame, GetWindowLongA(Handle(), GWL_STYLE), FALSE,
                     GetWindowLongA(Handle(), GWL_EXSTYLE));
  SetWindowPos(Handle(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show() {
  FormShow();
  const HWND window = Handle();
  const bool wasOpen = std::exchange(open_, true);
  ShowWindow(window, SW_SHOW);
  BringWindowToTop(window);
  // A form that was already open keeps the focus where the user left it.
  if (wasOpen) return;
  if (const HWND first = GetNextDlgTabItem(window, nullptr, FALSE)) {
    SendMessageA(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
  }
}

// For a form in a program whose message loop is not HandleMessage. The hook covers this thread
// only, so the call must come from the thread that created the form. Repeated calls keep the one
// hook until Close or the destructor removes it.
void TForm::ShowInHostLoop() {
  if (!hook_) hook_ = SetWindowsHookExA(WH_GETMESSAGE, HostLoopHook, nullptr, GetCurrentThreadId());
  Show();
}

TModalResult TForm::ShowModal() {
  const HWND owner = GetWindow(Handle(), GW_OWNER);
  // Reset before Show, so that a result set while the form is being shown still ends the loop.
  modalResult_ = mrNone;
  Show();
  EnableWindow(owner, FALSE);
  modal_ = true;
  while (modalResult_ == mrNone && IsOpen() && HandleMessage()) continue;
  modal_ = false;
  // Before hiding, or Windows would activate some other program.
  EnableWindow(owner, TRUE);
  Close();
  // Without a result the form was closed or the program is quitting, and both count as Cancel.
  return modalResult_ == mrNone ? mrCancel : modalResult_;
}

void TForm::Close() {
  open_ = false;
  RemoveHook();
  ShowWindow(Handle(), SW_HIDE);
  WakeLoop();
}

void TForm::SetModalResult(TModalResult result) {
  modalResult_ = result;
  WakeLoop();
}

// A handler that was run by a sent message returns into a loop that is still waiting.
void TForm::WakeLoop() const { PostMessageA(Handle(), WM_NULL, 0, 0); }

void TForm::RemoveHook() {
  // The handle is cleared as it is used, so Close followed by the destructor unhooks once.
  if (hook_) UnhookWindowsHookEx(std::exchange(hook_, nullptr));
}

bool TForm::HandleMessage() {
  MSG message{};
  // 0 stands for WM_QUIT and -1 for an error. GetMessage has taken WM_QUIT off the queue, so it is
  // posted again; otherwise a modal form would end while Run went on waiting.
  if (GetMessageA(&message, nullptr, 0, 0) <= 0) {
    PostQuitMessage(message.wParam);  // for the loops further out
    return false;
  }
  if (!HandleKey(message)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return true;
}

// Tab, Enter, Escape and mnemonics, when the message is for one of this module's forms.
bool TForm::HandleKey(MSG& message) {
  if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST) return false;
  const HWND window = GetAncestor(message.hwnd, GA_ROOT);
  // The dialog procedure's address marks the forms of this module. Keys for other windows, such as
  // those of a host program, are left alone.
  if (GetWindowLongPtrA(window, DWLP_DLGPROC) != reinterpret_cast<LONG_PTR>(DialogProcedure) ||
      InMenuOrMove()) {
    return false;
  }
  // Enter is for the button that has the focus, however it got there.
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN &&
      (SendMessageA(message.hwnd, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON)) {
    SendMessageA(message.hwnd, BM_CLICK, 0, 0);
    return true;
  }
  // IsDialogMessageA translates and dispatches what it accepts, so after a true result the caller
  // must not dispatch the message again.
  return IsDialogMessageA(window, &message);
}

LRESULT TForm::HostLoopHook(int code, WPARAM removal, LPARAM message) noexcept {
  MSG& fetched = *reinterpret_cast<MSG*>(message);
  // A host may peek at a message before removing it; acting only on removal handles each key once.
  // WM_NULL then gives the host's loop nothing to do for that key.
  if (code == HC_ACTION && (removal & PM_REMOVE) && HandleKey(fetched)) fetched.message = WM_NULL;
  return CallNextHookEx(nullptr, code, removal, message);
}

// No exception may pass through Windows' own code to the loop, so each one ends here and is shown
// later.
INT_PTR TForm::DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  auto* const form = reinterpret_cast<TForm*>(GetWindowLongPtrA(window, DWLP_USER));
  if (!form) return FALSE;
  try {
    return form->Dispatch(message, wParam, lParam);
  } catch (const std::exception& error) {
    form->ShowErrorLater(error.what());
  } catch (...) {
    form->ShowErrorLater("Unknown error");
  }
  return TRUE;
}

bool TForm::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (TControl* control = FindControl(LOWORD(wParam))) control->Command(HIWORD(wParam));
      return true;
    case WM_NOTIFY:
      if (TControl* control = FindControl(wParam)) {
        const LRESULT result = control->Notify(*reinterpret_cast<const NMHDR*>(lParam));
        // A dialog procedure's return value only says that the message was handled; the answer
        // itself, such as the TRUE of TUpDown::Notify, goes through this slot.
        SetWindowLongPtrA(window_, DWLP_MSGRESULT, result);
      }
      return true;
    case WM_DRAWITEM:
      if (TControl* control = FindControl(wParam)) {
        control->Draw(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hDC);
      }
      return true;
    case WM_CLOSE:
      // A modal form only ends its loop here. Hiding it now, with the owner still disabled, would
      // break the order that ShowModal keeps.
      if (modal_) {
        SetModalResult(mrCancel);
      } else {
        Close();
      }
      return true;
    case kShowErrorMessage:
      // Emptied before the box opens, because the box runs its own message loop. Of two errors
      // raised before the first is shown, the later text replaces the earlier, and the second
      // message finds nothing left.
      if (!pendingError_.empty()) ShowException(window_, std::exchange(pendingError_, {}).c_str());
      return true;
    default:
      return false;
  }
}

TControl* TForm::FindControl(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

// A message box in the middle of a click or a change of focus would confuse the controls.
void TForm::ShowErrorLater(const char* message) noexcept {
  try {
    // Copying the text can run out of memory; the message is then shown at once.
    pendingError_ = message;
    PostMessageA(window_, kShowErrorMessage, 0, 0);
  } catch (const std::bad_alloc&) {
    ShowException(window_, message);
  }
}

}  // namespace kd
