// The controls that show something: texts, lists, frames and pictures.
#pragma once

#include <string>
#include <vector>

#include "forms/bitmap.h"
#include "forms/control.h"

namespace kd {

// As large as its caption.
class TLabel : public TControl {
 public:
  TLabel(const TContainer* parent, POINT position, const char* caption);
};

class TEdit : public TControl {
 public:
  struct Options {
    const char* text = "";
    bool readOnly = false;  // and in the colour of the form
    int tag = 0;
    Event onChange = {};
    // Raised when the focus moves on to another control of the form.
    std::function<void(TEdit& sender)> onExit = {};
  };

  TEdit(const TContainer* parent, Bounds bounds, Options options);
  TEdit(const TContainer* parent, Bounds bounds);

  int Tag() const { return options_.tag; }

 private:
  void Command(UINT code) override;

  Options options_;
};

constexpr int kNoItem = -1;

class TListBox : public TControl {
 public:
  TListBox(const TContainer* parent, Bounds bounds, int itemHeight, Event onClick,
           Event onDblClick);

  void SetItems(std::vector<std::string> items);
  // The first item that equals `text` but for the case of letters, or kNoItem.
  int IndexOf(const std::string& text) const;
  int ItemIndex() const;
  // An index without an item clears the selection. Raises no event.
  void SetItemIndex(int index);

 private:
  void Command(UINT code) override;

  std::vector<std::string> items_;
  Event onClick_;
  Event onDblClick_;
};

// Its text can also be typed, which selects no item.
class TComboBox : public TControl {
 public:
  TComboBox(const TContainer* parent, POINT position, int width,
            const std::vector<std::string>& items, Event onChange);

  int ItemIndex() const;
  // An index without an item clears the selection. Raises no event.
  void SetItemIndex(int index);

 private:
  void Command(UINT code) override;

  Event onChange_;
  bool typed_ = false;  // the list's selection can lag behind the typing
};

class TGroupBox : public TControl, public TContainer {
 public:
  TGroupBox(const TContainer* parent, Bounds bounds, const char* caption);
};

enum class Bevel { None, Line };

class TPanel : public TControl, public TContainer {
 public:
  TPanel(const TContainer* parent, Bounds bounds, Bevel bevel);
};

class TImage : public TControl {
 public:
  TImage(const TContainer* parent, Bounds bounds);

  // Shows `picture`, which stays the caller's.
  void SetPicture(const TBitmap& picture);

 private:
  void Draw(HDC context) override;

  const TBitmap* picture_ = nullptr;
};

}  // namespace kd
