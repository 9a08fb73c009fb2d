// Entry of remover.exe: one removal pass without windows of its own.
#include <windows.h>

#include "setup/remover.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RemoverStartup(); }
