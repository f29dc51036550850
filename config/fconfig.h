// kdConfig's main window: the list of configurations and what can be done with them.
#pragma once

#include <memory>
#include <string>

#include "config/cfgctrl.h"
#include "forms/buttons.h"
#include "forms/controls.h"
#include "forms/form.h"

namespace kd {

class TConfigMainForm : public TForm {
 public:
  explicit TConfigMainForm(const TForm* owner);
  ~TConfigMainForm() override;

  // `line` is without the program's own name.
  void ProcessCommandLine(const std::string& line);

 private:
  using Self = TConfigMainForm;

  static void DeleteRunEntry(const std::string& name);
  void RefreshList();
  void UpdateButtons();

  void FormCreate();
  void FormDestroy();
  void ConfigListBoxClick();
  void ConfigListBoxDblClick();
  void SetupConfigBtnClick();
  void EditConfigBtnClick();
  void NewConfigBtnClick();
  void DeleteConfigBtnClick();
  void ExitBtnClick();

  // clang-format off
  TLabel   Label1         {this, { 16,  16},           "Available configurations:"};
  TListBox ConfigListBox  {this, { 16,  40, 169, 196}, 13,        On(&Self::ConfigListBoxClick),
                                                                  On(&Self::ConfigListBoxDblClick)};
  TButton  SetupConfigBtn {this, {208,  40,  75,  25}, "&Start",  On(&Self::SetupConfigBtnClick)};
  TButton  EditConfigBtn  {this, {208,  93,  75,  25}, "&Edit",   On(&Self::EditConfigBtnClick)};
  TButton  NewConfigBtn   {this, {208, 125,  75,  25}, "&New",    On(&Self::NewConfigBtnClick)};
  TButton  DeleteConfigBtn{this, {208, 157,  75,  25}, "&Delete", On(&Self::DeleteConfigBtnClick)};
  TButton  ExitBtn        {this, {208, 210,  75,  25}, "E&xit",   On(&Self::ExitBtnClick)};
  // clang-format on

  std::unique_ptr<TConfigControl> configs_;
  std::string commandLine_;
};

extern "C" TConfigMainForm* ConfigMainForm;

}  // namespace kd
