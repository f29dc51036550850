// The controls that are clicked: push buttons, check boxes and up-down buttons.
#pragma once

#include "forms/control.h"

namespace kd {

class TButton : public TControl {
 public:
  TButton(const TContainer* parent, Bounds bounds, const char* caption, Event onClick);

 protected:
  TButton(const TContainer* parent, Bounds bounds, const Kind& kind, const char* caption,
          Event onClick);

  void Click() const { Raise(onClick_); }

 private:
  void Command(UINT code) override;

  Event onClick_;
};

enum TBitBtnKind { bkOK, bkCancel };

// "OK", which answers Enter, or "Cancel", which answers Escape. The glyph shows in programs whose
// manifest asks for version 6 of the common controls.
class TBitBtn : public TButton {
 public:
  TBitBtn(const TContainer* parent, Bounds bounds, TBitBtnKind kind, Event onClick);
  ~TBitBtn() override;

 private:
  HICON glyph_;
};

// A button that never keeps the focus.
class TSpeedButton : public TButton {
 public:
  TSpeedButton(const TContainer* parent, Bounds bounds, const char* caption, Event onClick);
};

class TCheckBox : public TButton {
 public:
  TCheckBox(const TContainer* parent, Bounds bounds, const char* caption, Event onClick);

  bool Checked() const;
  // A change raises the click event, as if the user had made it.
  void SetChecked(bool checked);
};

enum class Arrow { Up, Down };

class TUpDown : public TControl {
 public:
  struct Range {
    int minimum;
    int maximum;
    int position;
    bool wrap;
  };
  // Raised after the position has moved.
  using ClickEvent = std::function<void(TUpDown& sender, Arrow arrow)>;

  TUpDown(const TContainer* parent, Bounds bounds, Range range, int tag, ClickEvent onClick);

  int Tag() const { return tag_; }
  int Position() const;
  void SetPosition(int position);
  // The arrow keys in `control` then click the arrows.
  void Associate(const TControl& control);

 private:
  LRESULT Notify(const NMHDR& header) override;

  Range range_;
  int tag_;
  ClickEvent onClick_;
};

}  // namespace kd
