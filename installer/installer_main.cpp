// installer.exe, as it ships: the .NET Framework installer's address is the build's.
#include <windows.h>

#include "build_settings.h"
#include "installer/install_worker.h"
#include "installer/installer_startup.h"

std::string DotNetInstallerUrl() { return QH_DOTNET_INSTALLER_URL; }

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return InstallerStartup(); }
