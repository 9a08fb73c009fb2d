/*
 * Starts the installer in a fixed order: the globals with the exit routine that releases them,
 * then the modules and handlers, then the main window (a load failure is a runtime error), and
 * then the message loop.
 */
#include "installer/installer_startup.h"

#include "controls/loading_dialog.h"
#include "forms/forms.h"
#include "foundation/text.h"
#include "installer/installer_state.h"
#include "installer/main_window.h"
#include "runtime/runtime.h"
#include "setup/registry.h"

int InstallerStartup() {
  InitInstallerGlobals();
  SetExitRoutine(ReleaseInstallerGlobals);
  InitUtilityModule();
  InitLoadingDialogModule();
  RegistryModuleInit();
  RegisterInstallerHandlers();
  LoadInstallerMainWindow();
  RunMessageLoop();
  return 0;
}

void LoadInstallerMainWindow() {
  // Without its window the message loop would have nothing to end it.
  if (!LoadForm(InstallerMainWindowForm())) RuntimeError(LastLoadError());
}
