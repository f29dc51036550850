/*
 * Wraps the Windows button and up-down controls and turns their notifications into events. TForm
 * hands WM_COMMAND to TButton::Command and WM_NOTIFY to TUpDown::Notify, which raise the handler
 * given at construction. The button classes differ in window style, control number and, for
 * TSpeedButton, a subclass procedure that gives the focus back. Changes made by code go through
 * the same events in TCheckBox, but not in TUpDown.
 */
#include "forms/buttons.h"

#include <commctrl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "forms/bitmap.h"

namespace kd {
namespace {

constexpr int kGlyphSize = 16;
constexpr int kGlyphStroke = 3;
constexpr COLORREF kTickGreen = RGB(0, 144, 0);
constexpr COLORREF kCrossRed = RGB(192, 0, 0);
constexpr uint32_t kOpaque = 0xFF000000;

// Draws the glyph in colour, then derives the alpha channel and the mask from the pixels that are
// no longer 0. Black could therefore not serve as a stroke colour. The caller must destroy the
// icon.
HICON CreateGlyph(TBitBtnKind kind) {
  TBitmap picture(kGlyphSize, kGlyphSize);
  if (kind == bkOK) {
    TCanvas(picture, kTickGreen, kGlyphStroke).Line({{2, 8}, {6, 12}, {13, 3}});
  } else {
    TCanvas canvas(picture, kCrossRed, kGlyphStroke);
    canvas.Line({{3, 3}, {12, 12}});
    canvas.Line({{12, 3}, {3, 12}});
  }
  // The alpha channel decides where a drawing blends. A disabled button draws through the mask,
  // which must therefore leave the background wherever the glyph has no stroke.
  uint8_t maskBits[kGlyphSize * kGlyphSize / 8] = {};  // leftmost pixel in the top bit
  const std::span<uint32_t> pixels = picture.Pixels();
  for (size_t at = 0; at < pixels.size(); ++at) {
    if (pixels[at]) {
      pixels[at] |= kOpaque;
    } else {
      maskBits[at / 8] |= 0x80U >> (at % 8);
    }
  }
  const GdiObject<HBITMAP> mask(CreateBitmap(kGlyphSize, kGlyphSize, 1, 1, maskBits));
  // CreateIconIndirect copies both bitmaps, so they may be freed on return.
  ICONINFO icon{TRUE, 0, 0, mask.get(), picture.Handle()};
  return CreateIconIndirect(&icon);
}

// Passes the focus back to the window that had it. When no window had it, wParam is null and the
// focus stays here.
LRESULT CALLBACK RefuseFocus(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                             UINT_PTR /*id*/, DWORD_PTR /*data*/) noexcept {
  if (message == WM_SETFOCUS && wParam) SetFocus(reinterpret_cast<HWND>(wParam));
  // A button that hears of losing the focus gives up the click.
  if (message == WM_SETFOCUS || message == WM_KILLFOCUS) return 0;
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

TButton::TButton(const TContainer* parent, Bounds bounds, const char* caption, Event onClick)
    : TButton(parent, bounds, {WC_BUTTONA, WS_TABSTOP}, caption, std::move(onClick)) {}

TButton::TButton(const TContainer* parent, Bounds bounds, const Kind& kind, const char* caption,
                 Event onClick)
    : TControl(parent, bounds, kind, caption), onClick_(std::move(onClick)) {}

void TButton::Command(UINT code) {
  // Enter and Escape arrive here whatever the button's state.
  if (code == BN_CLICKED && Enabled()) Click();
}

TBitBtn::TBitBtn(const TContainer* parent, Bounds bounds, TBitBtnKind kind, Event onClick)
    : TButton(parent, bounds,
              kind == bkOK ? Kind{WC_BUTTONA, WS_TABSTOP | BS_DEFPUSHBUTTON, 0, IDOK}
                           : Kind{WC_BUTTONA, WS_TABSTOP, 0, IDCANCEL},
              kind == bkOK ? "OK" : "Cancel", std::move(onClick)),
      glyph_(CreateGlyph(kind)) {
  Send(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(glyph_));
  // The style only gives the button its default look; this tells the dialog which button Enter
  // presses.
  if (kind == bkOK) SendMessageA(FormHandle(), DM_SETDEFID, IDOK, 0);
}

TBitBtn::~TBitBtn() {
  // The button does not own its icon, so it must let go of it before the icon is destroyed.
  Send(BM_SETIMAGE, IMAGE_ICON, 0);
  DestroyIcon(glyph_);
}

TSpeedButton::TSpeedButton(const TContainer* parent, Bounds bounds, const char* caption,
                           Event onClick)
    : TButton(parent, bounds, {WC_BUTTONA, BS_PUSHBUTTON}, caption, std::move(onClick)) {
  SetWindowSubclass(Handle(), RefuseFocus, 0, 0);
}

TCheckBox::TCheckBox(const TContainer* parent, Bounds bounds, const char* caption, Event onClick)
    : TButton(parent, bounds, {WC_BUTTONA, WS_TABSTOP | BS_AUTOCHECKBOX}, caption,
              std::move(onClick)) {}

bool TCheckBox::Checked() const { return Send(BM_GETCHECK) == BST_CHECKED; }

// BM_SETCHECK sends no BN_CLICKED, so the event is raised here. Unlike a user's click, it is
// raised on a disabled box too. Once the window is gone, both readings are false and nothing is
// raised.
void TCheckBox::SetChecked(bool checked) {
  const bool before = Checked();
  Send(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
  if (Checked() != before) Click();
}

TUpDown::TUpDown(const TContainer* parent, Bounds bounds, Range range, int tag, ClickEvent onClick)
    : TControl(parent, bounds, {UPDOWN_CLASSA, UDS_ARROWKEYS | (range.wrap ? UDS_WRAP : 0U)}),
      range_(range),
      tag_(tag),
      onClick_(std::move(onClick)) {
  Send(UDM_SETRANGE32, range.minimum, range.maximum);
  SetPosition(range.position);
}

int TUpDown::Position() const { return Send(UDM_GETPOS32); }

// Stops at the limits and does not wrap; wrapping happens in Notify. Raises no event.
void TUpDown::SetPosition(int position) {
  Send(UDM_SETPOS32, 0, std::clamp(position, range_.minimum, range_.maximum));
}

// Without UDS_SETBUDDYINT Windows does not write the position into the control's text, which is
// left to the click handler.
void TUpDown::Associate(const TControl& control) {
  Send(UDM_SETBUDDY, reinterpret_cast<WPARAM>(control.Handle()));
}

// Windows tells before it moves the position, so the move is made here and refused there.
LRESULT TUpDown::Notify(const NMHDR& header) {
  if (header.code != UDN_DELTAPOS) return FALSE;
  const auto& change = reinterpret_cast<const NMUPDOWN&>(header);
  const Arrow arrow = change.iDelta > 0 ? Arrow::Up : Arrow::Down;
  // Only the sign of iDelta counts, so holding an arrow down does not speed up the steps. In a
  // range of 0 to 9, Up at 9 gives 10, which becomes 0 with wrap; without it SetPosition clamps to
  // 9 and the event is raised all the same.
  int position = change.iPos + (arrow == Arrow::Up ? 1 : -1);
  if (range_.wrap && position > range_.maximum) position = range_.minimum;
  if (range_.wrap && position < range_.minimum) position = range_.maximum;
  SetPosition(position);
  Raise(onClick_, *this, arrow);
  // TRUE makes Windows drop its own move, which would otherwise come on top of this one.
  return TRUE;
}

}  // namespace kd
