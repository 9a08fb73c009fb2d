// Stands in for converter.exe in the updater's tests: adds a line to "started.txt" beside itself,
// then stays while "hold.txt" lies there (a minute at most).
#include <windows.h>

#include "foundation/files.h"
#include "foundation/handles.h"
#include "runtime/runtime.h"

int main() {
  std::string folder = ProgramFolder();
  UniqueFile log(CreateFileW(AsWide(AnsiToUtf16(folder + "started.txt")), FILE_APPEND_DATA, FILE_SHARE_READ,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (log) WriteFile(log.get(), "started\r\n", 9, &written, nullptr);
  log.reset();
  DWORD start = GetTickCount();
  while (FileExists(folder + "hold.txt") && GetTickCount() - start < 60000) Sleep(50);
  return 0;
}
