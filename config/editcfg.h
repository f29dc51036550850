// The dialog for a configuration's name and INI file. It keeps its texts between uses.
#pragma once

#include <string>

#include "forms/buttons.h"
#include "forms/controls.h"
#include "forms/form.h"
#include "forms/open_dialog.h"

namespace kd {

class TConfigEditForm : public TForm {
 public:
  explicit TConfigEditForm(const TForm* owner);

  void SetCfgName(const std::string& name) { CfgNameEdit.SetText(name); }
  void SetIniFileName(const std::string& path) { IniFileEdit.SetText(path); }
  std::string GetCfgName() const { return CfgNameEdit.Text(); }
  std::string GetIniFileName() const { return IniFileEdit.Text(); }

 private:
  using Self = TConfigEditForm;

  void FormCreate();
  void CfgNameEditChange();
  void SpeedButton1Click();
  void EditINIBtnClick();
  void OKBtnClick();
  void BitBtn2Click();

  // clang-format off
  TLabel       Label1      {this,    {  8, 15},          "Configuration Name:"};
  TLabel       Label2      {this,    {  8, 45},          "INI File Name:"};
  TEdit        CfgNameEdit {this,    {110, 10, 240, 21}, {.onChange = On(&Self::CfgNameEditChange)}};
  TEdit        IniFileEdit {this,    {110, 40, 240, 21}};
  TPanel       Panel1      {this,    {  0, 69, 469, 35}, Bevel::None};
  TBitBtn      OKBtn       {&Panel1, {300,  3,  75, 25}, bkOK,     On(&Self::OKBtnClick)};
  TBitBtn      BitBtn2     {&Panel1, {386,  3,  75, 25}, bkCancel, On(&Self::BitBtn2Click)};
  TButton      EditINIBtn  {this,    {355, 40,  50, 21}, "Edit",   On(&Self::EditINIBtnClick)};
  TSpeedButton SpeedButton1{this,    {410, 40,  50, 21}, "Select", On(&Self::SpeedButton1Click)};
  // clang-format on
  TOpenDialog OpenDialog1{.title = "Find INI File",
                          .filter = "INI File|*.INI",
                          .filterIndex = 0,
                          .defaultExt = "INI",
                          .fileName = "*.INI"};
};

extern "C" TConfigEditForm* ConfigEditForm;

}  // namespace kd
