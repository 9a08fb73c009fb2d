// Exported by ordinal only, so that the libraries importing it import it by ordinal.
#include <windows.h>

extern "C" int __cdecl OrdinalSeven(int value) { return 7 * value; }
