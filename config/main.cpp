#include <windows.h>

#include "config/editcfg.h"
#include "config/fconfig.h"
#include "forms/application.h"
#include "forms/exception.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR lpCmdLine,
                   int /*showMode*/) {
  kd::TApplication application;
  try {
    application.CreateForm(kd::ConfigMainForm);
    application.CreateForm(kd::ConfigEditForm);
    kd::ConfigMainForm->ProcessCommandLine(lpCmdLine);
    application.Run();
  } catch (const kd::Exception& error) {
    kd::ShowException(nullptr, error.what());
  }
  return 0;
}
