#include "tests/desktop/user.h"

#include <stdexcept>

namespace kd::test {
namespace {

constexpr DWORD kPatienceMilliseconds = 60'000;

BOOL CALLBACK Collect(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// Of no parent: the top-level windows.
std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  if (parent) {
    EnumChildWindows(parent, Collect, reinterpret_cast<LPARAM>(&children));
  } else {
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&children));
  }
  return children;
}

// Posted input would reach a disabled control; a user's does not.
void WaitUntilUsable(HWND control) {
  WaitFor("\"" + Text(control) + "\" to be enabled", [&] {
    return IsWindowEnabled(control) && IsWindowEnabled(GetAncestor(control, GA_ROOT));
  });
}

}  // namespace

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void WaitFor(const std::string& what, const std::function<bool()>& condition) {
  const DWORD start = GetTickCount();
  for (PumpMessages(); !condition(); PumpMessages()) {
    if (GetTickCount() - start > kPatienceMilliseconds) {
      throw std::runtime_error("Waited in vain for " + what);
    }
    Sleep(10);
  }
}

HWND WindowOrNull(DWORD process, const std::string& caption) {
  for (const HWND window : Children(nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if ((process && owner != process) || !IsWindowVisible(window)) continue;
    char text[256] = {};
    GetWindowTextA(window, text, sizeof(text));
    if (std::string(text).starts_with(caption)) return window;
  }
  return nullptr;
}

HWND WaitForWindow(DWORD process, const std::string& caption) {
  HWND window = nullptr;
  WaitFor("the window " + caption, [&] { return (window = WindowOrNull(process, caption)); });
  return window;
}

void WaitUntilHidden(HWND window) {
  WaitFor("a window to close", [&] { return !IsWindowVisible(window); });
}

std::vector<HWND> Controls(HWND window, const char* windowClass) {
  std::vector<HWND> controls = Children(window);
  std::erase_if(controls, [&](HWND control) {
    char name[64] = {};
    GetClassNameA(control, name, sizeof(name));
    return GetParent(control) != window || (windowClass && lstrcmpiA(name, windowClass) != 0);
  });
  return controls;
}

HWND ControlNamed(HWND window, const std::string& text) {
  for (const HWND control : Controls(window)) {
    if (Text(control) == text) return control;
  }
  throw std::runtime_error("There is no control \"" + text + "\"");
}

std::string Text(HWND window) {
  char text[1024] = {};
  SendMessageA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
  return text;
}

std::string Place(HWND control) {
  RECT area{};
  GetWindowRect(control, &area);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&area), 2);
  return std::to_string(area.left) + "," + std::to_string(area.top) + " " +
         std::to_string(area.right - area.left) + "x" + std::to_string(area.bottom - area.top);
}

std::string ClientSize(HWND window) {
  RECT area{};
  GetClientRect(window, &area);
  return std::to_string(area.right) + "x" + std::to_string(area.bottom);
}

std::vector<uint32_t> Photograph(HWND window) {
  RECT area{};
  GetClientRect(window, &area);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(info.bmiHeader), area.right, -area.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HDC source = GetDC(window);
  const HDC target = CreateCompatibleDC(source);
  SelectObject(target, bitmap);
  BitBlt(target, 0, 0, area.right, area.bottom, source, 0, 0, SRCCOPY);
  GdiFlush();

  const auto* first = static_cast<const uint32_t*>(bits);
  std::vector<uint32_t> pixels(first, first + area.right * area.bottom);
  for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
  DeleteDC(target);
  ReleaseDC(window, source);
  DeleteObject(bitmap);
  return pixels;
}

void Click(HWND control) { ClickAt(control, 6, 6); }

void ClickAt(HWND control, int x, int y) {
  WaitUntilUsable(control);
  PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  PumpMessages();
}

void Press(HWND control, UINT key) {
  constexpr LPARAM kOnce = 1;
  constexpr LPARAM kReleased = 0xC0000001;
  WaitUntilUsable(control);
  PostMessageA(control, WM_KEYDOWN, key, kOnce);
  PostMessageA(control, WM_KEYUP, key, kReleased);
  PumpMessages();
}

void PressAlt(HWND control, char letter) {
  constexpr LPARAM kWithAlt = 0x20000001;
  WaitUntilUsable(control);
  PostMessageA(control, WM_SYSCHAR, letter, kWithAlt);
}

void Type(HWND control, const std::string& text) {
  WaitUntilUsable(control);
  for (const char character : text) PostMessageA(control, WM_CHAR, character, 1);
  PumpMessages();
}

void Replace(HWND edit, const std::string& text) {
  WaitUntilUsable(edit);
  PostMessageA(edit, EM_SETSEL, 0, -1);
  PostMessageA(edit, WM_CLEAR, 0, 0);
  Type(edit, text);
}

HWND FocusIn(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  return info.hwndFocus;
}

void WaitForFocus(HWND control) {
  WaitFor("the focus on the control at " + Place(control),
          [&] { return FocusIn(control) == control; });
}

void TabThrough(const std::vector<HWND>& controls) {
  WaitForFocus(controls.front());
  for (size_t next = 1; next < controls.size(); ++next) {
    Press(controls[next - 1], VK_TAB);
    WaitForFocus(controls[next]);
  }
}

std::string AnswerMessageBox(HWND box, int answer) {
  std::string text;
  for (const HWND label : Controls(box, "Static")) text += Text(label);
  PostMessageA(box, WM_COMMAND, answer, 0);
  WaitUntilHidden(box);
  return text;
}

}  // namespace kd::test
