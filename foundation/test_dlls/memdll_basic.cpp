// The loader's main test image.
#include <windows.h>

#include <stdexcept>

extern "C" int __cdecl OrdinalSeven(int value);

namespace {

int attaches = 0;
LONG* detachCounter = nullptr;

// An absolute address in initialised data: wrong unless the loader applied the relocations.
int relocatedValue = 7;
int* volatile relocatedPointer = &relocatedValue;

unsigned char bigZeroes[4 << 20];

}  // namespace

extern "C" {

int WINAPI AddNumbers(int a, int b) { return a + b; }

int __cdecl ReadThroughPointer() { return relocatedPointer == &relocatedValue ? *relocatedPointer : -1; }

int __cdecl BssIsZeroAndWritable() {
  for (unsigned char byte : bigZeroes) {
    if (byte) return 0;
  }
  for (size_t i = 0; i < sizeof(bigZeroes); i += 4096) bigZeroes[i] = 1;
  return bigZeroes[sizeof(bigZeroes) - 4096] == 1 ? 1 : 0;
}

void __cdecl SetDetachCounter(LONG* counter) { detachCounter = counter; }

int __cdecl AttachCount() { return attaches; }

int __cdecl CallOrdinalImport(int value) { return OrdinalSeven(value); }

// Throws and catches inside the mapped code: on x86_64 this needs its unwind data registered.
int __cdecl CatchInside(int value) {
  try {
    if (value > 0) throw std::runtime_error("thrown inside the mapped image");
  } catch (const std::exception&) {
    return 1;
  }
  return 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) ++attaches;
  if (reason == DLL_PROCESS_DETACH && detachCounter) ++*detachCounter;
  return TRUE;
}

}  // extern "C"
