/*
 * Wraps the static, edit, list and combo box windows, and draws pictures on an owner-drawn one.
 * User actions arrive from TForm as notification codes in Command and leave as events. Group boxes
 * and panels are containers in coordinates only: the controls placed on them are child windows of
 * the form.
 */
#include "forms/controls.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "forms/form.h"
#include "forms/text.h"

namespace kd {
namespace {

// Windows takes the height of a combo box with a drop-down list to include the open list.
constexpr int kComboHeightWithList = 200;

// Measures in a memory context, since the label has no window yet. DT_NOPREFIX matches the label's
// SS_NOPREFIX, so an ampersand counts as a visible character in both.
Bounds TextBounds(const TForm& form, POINT position, const char* text) {
  RECT extent{};
  const HDC context = CreateCompatibleDC(nullptr);
  SelectObject(context, form.Font());
  DrawTextA(context, text, -1, &extent, DT_CALCRECT | DT_NOPREFIX);
  DeleteDC(context);
  return {position.x, position.y, extent.right, extent.bottom};
}

}  // namespace

TLabel::TLabel(const TContainer* parent, POINT position, const char* caption)
    : TControl(parent, TextBounds(parent->Form(), position, caption),
               {WC_STATICA, SS_LEFTNOWORDWRAP | SS_NOPREFIX}, caption) {}

// The base class is built first, so options.text is read before options is moved from.
TEdit::TEdit(const TContainer* parent, Bounds bounds, Options options)
    : TControl(parent, bounds,
               {WC_EDITA, WS_TABSTOP | ES_AUTOHSCROLL | (options.readOnly ? ES_READONLY : 0U),
                WS_EX_CLIENTEDGE},
               options.text),
      options_(std::move(options)) {}

TEdit::TEdit(const TContainer* parent, Bounds bounds) : TEdit(parent, bounds, Options{}) {}

void TEdit::Command(UINT code) {
  if (code == EN_CHANGE) Raise(options_.onChange);
  // When the focus goes to another program or form, GetFocus gives no child of this form and the
  // event is not raised.
  if (code == EN_KILLFOCUS && IsChild(FormHandle(), GetFocus())) Raise(options_.onExit, *this);
}

TListBox::TListBox(const TContainer* parent, Bounds bounds, int itemHeight, Event onClick,
                   Event onDblClick)
    : TControl(parent, bounds,
               {WC_LISTBOXA, WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                WS_EX_CLIENTEDGE}),
      onClick_(std::move(onClick)),
      onDblClick_(std::move(onDblClick)) {
  Send(LB_SETITEMHEIGHT, 0, itemHeight);
}

// The list box has no LBS_SORT style, so positions in items_ and in the window agree; IndexOf
// relies on that. The reset also clears the selection.
void TListBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  Send(LB_RESETCONTENT);
  for (const std::string& item : items_) {
    Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
}

int TListBox::IndexOf(const std::string& text) const {
  const auto matches = [&](const std::string& item) { return SameText(item, text); };
  const auto found = std::find_if(items_.begin(), items_.end(), matches);
  return found == items_.end() ? kNoItem : found - items_.begin();
}

int TListBox::ItemIndex() const { return Send(LB_GETCURSEL); }

void TListBox::SetItemIndex(int index) {
  Send(LB_SETCURSEL, index < std::ssize(items_) ? index : kNoItem);
}

void TListBox::Command(UINT code) {
  if (code == LBN_SELCHANGE) Raise(onClick_);
  if (code == LBN_DBLCLK) Raise(onDblClick_);
}

TComboBox::TComboBox(const TContainer* parent, POINT position, int width,
                     const std::vector<std::string>& items, Event onChange)
    : TControl(parent, {position.x, position.y, width, kComboHeightWithList},
               {WC_COMBOBOXA, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL}),
      onChange_(std::move(onChange)) {
  for (const std::string& item : items) {
    Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
}

int TComboBox::ItemIndex() const { return typed_ ? kNoItem : Send(CB_GETCURSEL); }

// With typed text ItemIndex is kNoItem, so a request for item 2 goes through even if the list
// still has 2 selected, and puts that item's text back.
void TComboBox::SetItemIndex(int index) {
  if (index >= Send(CB_GETCOUNT)) index = kNoItem;
  // Selecting nothing once more would wipe out what the user is typing.
  if (index == ItemIndex()) return;
  typed_ = false;
  Send(CB_SETCURSEL, index);
}

void TComboBox::Command(UINT code) {
  if (code != CBN_SELCHANGE && code != CBN_EDITCHANGE) return;
  // A choice from the list ends the typed state and typing starts it. This must be set before the
  // event, whose handler may ask for ItemIndex.
  typed_ = code == CBN_EDITCHANGE;
  Raise(onChange_);
}

TGroupBox::TGroupBox(const TContainer* parent, Bounds bounds, const char* caption)
    : TControl(parent, bounds, {WC_BUTTONA, BS_GROUPBOX}, caption), TContainer(parent, bounds) {}

// Its controls are siblings of its window, so that window must not paint a background.
TPanel::TPanel(const TContainer* parent, Bounds bounds, Bevel bevel)
    : TControl(parent, bounds, {WC_STATICA, SS_GRAYFRAME}), TContainer(parent, bounds) {
  // Hiding the frame does not hide the controls on the panel, because they are not its child
  // windows.
  if (bevel == Bevel::None) ShowWindow(Handle(), SW_HIDE);
}

TImage::TImage(const TContainer* parent, Bounds bounds)
    : TControl(parent, bounds, {WC_STATICA, SS_OWNERDRAW}) {}

// Keeps only the address, so the picture must live as long as it is shown. After drawing on it
// again, call this once more to repaint.
void TImage::SetPicture(const TBitmap& picture) {
  picture_ = &picture;
  // The check matters: InvalidateRect with a null window would repaint every window on the screen.
  if (const HWND window = Handle()) InvalidateRect(window, nullptr, FALSE);
}

void TImage::Draw(HDC context) {
  if (!picture_) return;
  // The temporary canvas lives until the end of this statement, so its context is valid during the
  // copy.
  BitBlt(context, 0, 0, picture_->Width(), picture_->Height(), TCanvas(*picture_).Handle(), 0, 0,
         SRCCOPY);
}

}  // namespace kd
