// Operates windows from outside, as a user would, in this process or another one. Input is posted,
// so it passes through the message loop of the window's thread. A wait that runs out throws.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kd::test {

// The plainest loop that a host can have: it delivers this thread's messages until none is left.
void PumpMessages();
void WaitFor(const std::string& what, const std::function<bool()>& condition);

// A visible window whose caption begins with `caption`. Process 0 is any process.
HWND WindowOrNull(DWORD process, const std::string& caption);
HWND WaitForWindow(DWORD process, const std::string& caption);
void WaitUntilHidden(HWND window);

// In the order of their creation.
std::vector<HWND> Controls(HWND window, const char* windowClass = nullptr);
HWND ControlNamed(HWND window, const std::string& text);
std::string Text(HWND window);
// "left,top widthxheight" in the client area of its window.
std::string Place(HWND control);
std::string ClientSize(HWND window);
std::vector<uint32_t> Photograph(HWND window);  // 0xRRGGBB, top line first

void Click(HWND control);
void ClickAt(HWND control, int x, int y);
void Press(HWND control, UINT key);
void PressAlt(HWND control, char letter);
void Type(HWND control, const std::string& text);
void Replace(HWND edit, const std::string& text);
HWND FocusIn(HWND window);  // of that window's thread
void WaitForFocus(HWND control);
// Presses Tab from the first control on, and waits for the focus on each of the others in turn.
void TabThrough(const std::vector<HWND>& controls);

// Closes a message box with the button `answer`, and returns its text.
std::string AnswerMessageBox(HWND box, int answer = IDOK);

}  // namespace kd::test
