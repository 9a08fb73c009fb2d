// Keeps the test bed's desktop open for the life of the bed. Wine closes a desktop a second after
// its last program leaves it, and the next program that needs one starts the desktop process
// itself, handing it its own error output. Under CTest that is a test's output pipe, and the
// desktop process holds it for as long as tests running beside keep the desktop in use: the test
// passed and ended, yet CTest waits for its output until the time limit. Started by
// tools/wine/start.sh with its output on /dev/null, this program opens the desktop first and stays
// on it (one hidden window) until the bed's wine server ends.
//   desktop_holder READY_FILE    the file is created once the desktop is there
#include <windows.h>
#include <shellapi.h>

#include "foundation/handles.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count != 2) return 2;
  const wchar_t* readyFile = arguments[1];
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"QingHeDesktopHolder";
  if (!RegisterClassW(&windowClass)) return 1;
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                nullptr, instance, nullptr);
  if (!window || !GetDesktopWindow()) return 1;
  UniqueFile ready(CreateFileW(readyFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!ready) return 1;
  ready.reset();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
