// The installer as the end-to-end tests run it: the same program, fetching the .NET Framework
// installer from the address the test puts in QH_TEST_DOTNET_URL (a loopback port where nothing
// listens when none is given).
#include <windows.h>

#include "installer/install_worker.h"
#include "installer/installer_startup.h"

std::string DotNetInstallerUrl() {
  char address[512] = {};
  DWORD length = GetEnvironmentVariableA("QH_TEST_DOTNET_URL", address, sizeof(address));
  return length > 0 && length < sizeof(address) ? std::string(address, length)
                                                 : "https://127.0.0.1:1/ndp48-x86-x64-allos-enu.exe";
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return InstallerStartup(); }
