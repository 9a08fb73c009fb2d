// An image whose entry point refuses the attach; it imports a library the loader must release.
#include <windows.h>

extern "C" int __cdecl OrdinalSeven(int value);

extern "C" {

int __cdecl NeverReached(int value) { return OrdinalSeven(value); }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) { return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE; }

}  // extern "C"
