// A second process that owns a report list: prints the list's window handle, then serves its
// messages until the window is closed or half a minute has passed.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>

namespace {

// The timer set in main and the window's destruction both post quit, which makes GetMessageA
// return 0 and ends the loop.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY || message == WM_TIMER) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Inserts the row with its text and item data, then reuses the same structure, iItem still set, to
// write the text of subitem 1.
void AddRow(HWND list, int row, const char* name, const char* second, LPARAM data) {
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = row;
  item.pszText = const_cast<char*>(name);
  item.lParam = data;
  SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  item.mask = LVIF_TEXT;
  item.iSubItem = 1;
  item.pszText = const_cast<char*>(second);
  SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

}  // namespace

int main() {
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&init);
  WNDCLASSA cls{};
  cls.lpfnWndProc = HostProc;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = "QhRemoteListHost";
  RegisterClassA(&cls);
  HWND host = CreateWindowExA(0, cls.lpszClassName, "remote", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                              cls.hInstance, nullptr);
  HWND list = CreateWindowExA(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 380, 280, host,
                              nullptr, cls.hInstance, nullptr);
  const char* captions[] = {"名称", "大小"};
  for (int c = 0; c < 2; ++c) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 100;
    column.pszText = const_cast<char*>(captions[c]);
    SendMessageA(list, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
  }
  AddRow(list, 0, "甲.pdf", "10 KB", 11);
  AddRow(list, 1, "乙.pdf", "20 KB", 22);
  AddRow(list, 2, "other.pdf", "30 KB", 33);
  // Timer 1 fires after 30000 ms, and HostProc turns it into quit.
  SetTimer(host, 1, 30000, nullptr);
  // The list handle is printed as a decimal integer for the reading process. The flush makes sure
  // it is seen before the message loop blocks.
  std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(list)));
  std::fflush(stdout);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
