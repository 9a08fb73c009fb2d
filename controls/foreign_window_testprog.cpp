// A window of another process for the window tests: shows a window with the title given on the
// command line and ends when the window is closed or after 20 seconds.
#include <windows.h>

namespace {

LRESULT CALLBACK ForeignProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  WNDCLASSA record{};
  record.lpfnWndProc = ForeignProc;
  record.hInstance = GetModuleHandleA(nullptr);
  record.lpszClassName = "QhForeignWindow";
  RegisterClassA(&record);
  HWND window = CreateWindowExA(0, "QhForeignWindow", argv[1], WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 400, 200,
                                100, nullptr, nullptr, nullptr, nullptr);
  if (!window) return 1;
  SetTimer(window, 1, 20000, nullptr);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) DestroyWindow(window);
    DispatchMessageA(&message);
  }
  return 0;
}
