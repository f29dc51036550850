#include "config/editcfg.h"

#include "config/default_paths.h"
#include "forms/text.h"

namespace kd {

TConfigEditForm* ConfigEditForm = nullptr;

TConfigEditForm::TConfigEditForm(const TForm* owner)
    : TForm(owner, "Edit Configuration", bsDialog, {469, 104}) {
  OpenDialog1.initialDir = ConfigFolder();
  SetIniFileName(DefaultIniFile());
  FormCreate();
}

void TConfigEditForm::FormCreate() { CfgNameEditChange(); }

void TConfigEditForm::CfgNameEditChange() {
  const std::string name = TrimLeft(GetCfgName());
  OKBtn.SetEnabled(!name.empty());
  SetCfgName(name);
}

void TConfigEditForm::SpeedButton1Click() {
  if (OpenDialog1.Execute(Handle())) SetIniFileName(OpenDialog1.fileName);
}

// Notepad takes the whole rest of its command line as the path, blanks included.
void TConfigEditForm::EditINIBtnClick() {
  WinExec(("notepad " + GetIniFileName()).c_str(), SW_SHOW);
}

void TConfigEditForm::OKBtnClick() { SetModalResult(mrOk); }

void TConfigEditForm::BitBtn2Click() { SetModalResult(mrCancel); }

}  // namespace kd
