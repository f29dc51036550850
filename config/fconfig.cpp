#include "config/fconfig.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "config/command_line.h"
#include "config/editcfg.h"
#include "forms/registry.h"
#include "forms/text.h"

namespace kd {

TConfigMainForm* ConfigMainForm = nullptr;

TConfigMainForm::TConfigMainForm(const TForm* owner)
    : TForm(owner, "kdSnapdeck Configurations", bsDialog, {305, 256}),
      configs_(std::make_unique<TConfigControl>()) {
  FormCreate();
}

TConfigMainForm::~TConfigMainForm() { FormDestroy(); }

void TConfigMainForm::FormCreate() { RefreshList(); }

void TConfigMainForm::FormDestroy() { configs_.reset(); }

void TConfigMainForm::ProcessCommandLine(const std::string& line) {
  commandLine_ = line;
  for (const CommandLineOption& option : ParseCommandLine(commandLine_)) {
    if (option.action == CommandLineOption::Action::DeleteRunEntry) {
      DeleteRunEntry(option.name);
    } else {
      ConfigListBox.SetItemIndex(ConfigListBox.IndexOf(option.name));
      ConfigListBoxClick();
      SetupConfigBtnClick();
      configs_->FocusCurrent();
    }
  }
}

void TConfigMainForm::DeleteRunEntry(const std::string& name) {
  // No name would be the key's default value, which no auto-start entry is.
  if (name.empty()) return;
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  if (registry.OpenKey(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", false)) {
    registry.DeleteValue(Widen(name));
  }
}

void TConfigMainForm::RefreshList() {
  const int selection = std::max(ConfigListBox.ItemIndex(), 0);
  std::vector<std::string> names(configs_->Count());
  for (int index = 0; index < configs_->Count(); ++index) {
    names[index] = configs_->GetConfigName(index);
  }
  ConfigListBox.SetItems(std::move(names));
  ConfigListBox.SetItemIndex(selection);
  UpdateButtons();
}

void TConfigMainForm::UpdateButtons() {
  const int index = ConfigListBox.ItemIndex();
  const bool selected = index != kNoItem;
  SetupConfigBtn.SetEnabled(selected);
  EditConfigBtn.SetEnabled(selected);
  DeleteConfigBtn.SetEnabled(selected && !configs_->HasObject(index));
}

void TConfigMainForm::ConfigListBoxClick() { UpdateButtons(); }

void TConfigMainForm::ConfigListBoxDblClick() {
  UpdateButtons();
  if (ConfigListBox.ItemIndex() != kNoItem) EditConfigBtnClick();
}

void TConfigMainForm::SetupConfigBtnClick() {
  if (!configs_->SelectConfig(ConfigListBox.ItemIndex())) return;
  configs_->StartCurrent();
  UpdateButtons();
}

void TConfigMainForm::EditConfigBtnClick() {
  const int index = ConfigListBox.ItemIndex();
  ConfigEditForm->SetCfgName(configs_->GetConfigName(index));
  ConfigEditForm->SetIniFileName(configs_->GetIniFile(index));
  if (ConfigEditForm->ShowModal() != mrOk) return;
  configs_->RenameConfig(index, ConfigEditForm->GetCfgName());
  configs_->SetIniFile(index, ConfigEditForm->GetIniFileName());
  RefreshList();
}

void TConfigMainForm::NewConfigBtnClick() {
  if (ConfigEditForm->ShowModal() != mrOk) return;
  configs_->AddConfig(ConfigEditForm->GetCfgName(), ConfigEditForm->GetIniFileName());
  RefreshList();
}

void TConfigMainForm::DeleteConfigBtnClick() {
  const int index = ConfigListBox.ItemIndex();
  const std::string caption = "Deleting " + configs_->GetConfigName(index);
  // Task-modal, or the list could change behind the question and `index` mean another entry.
  if (MessageBoxA(nullptr, "Are you sure to delete this configuration?", caption.c_str(),
                  MB_OKCANCEL | MB_TASKMODAL) != IDOK) {
    return;
  }
  configs_->DeleteConfig(index);
  RefreshList();
}

void TConfigMainForm::ExitBtnClick() { Close(); }

}  // namespace kd
