// converter.exe, as it ships: the service address is the build's, and nothing changes it.
#include <windows.h>

#include "build_settings.h"
#include "converter/startup.h"

std::string ServiceBaseAddress() { return QH_SITE_BASE_URL; }

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return ProgramEntry(); }
