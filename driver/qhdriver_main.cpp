// qhdriver: drives a running program's forms from the command line, for end-to-end tests.
//   qhdriver PROCESS wait-form FORM [ms] | click FORM CONTROL | dblclick FORM CONTROL X Y
//            | select FORM CONTROL INDEX | type FORM CONTROL TEXT | text FORM CONTROL
//            | rows FORM CONTROL | cell FORM LIST ROW COLUMN | dblclick-cell FORM LIST ROW COLUMN
//            | click-cell FORM LIST ROW COLUMN | rclick-cell FORM LIST ROW COLUMN | key FORM CONTROL VK
//            | drop FORM CONTROL PATH... | menu FORM CAPTION | msgbox-text | msgbox-press CAPTION
//            | input-click FORM CONTROL [right] | input-click-cell FORM LIST ROW COLUMN [right]
//            | input-drag FORM CONTROL X Y DX DY
// The input- commands click and drag with real input (the cursor moved, the button pressed), the
// others post.
// PROCESS is a process id or a program file name. Exit code 0: done; 1: not found; 2: usage.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "driver/automation.h"

namespace {

DWORD ProcessIdOf(const std::string& given) {
  char* end = nullptr;
  unsigned long number = strtoul(given.c_str(), &end, 10);
  if (end && *end == '\0' && number) return number;
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
    if (lstrcmpiA(entry.szExeFile, given.c_str()) == 0) return entry.th32ProcessID;
  }
  return 0;
}

// "right" for the right button; the left one otherwise.
MouseButton ButtonOf(const std::vector<std::string>& a, size_t at) {
  return a.size() > at && a[at] == "right" ? MouseButton::kRight : MouseButton::kLeft;
}

int Usage() {
  fputs("usage: qhdriver PROCESS COMMAND [ARGUMENTS]\n", stderr);
  return 2;
}

int Run(DWORD pid, const std::vector<std::string>& a) {
  const std::string& command = a[0];
  if (command == "msgbox-text" || command == "msgbox-press") {
    HWND box = FindMessageBox(pid);
    if (!box) return 1;
    if (command == "msgbox-text") {
      printf("%s\n", MessageBoxText(box).c_str());
      return 0;
    }
    return a.size() > 1 && PressDialogButton(box, a[1]) ? 0 : 1;
  }
  if (a.size() < 2) return 2;
  if (command == "wait-form") {
    DWORD timeout = a.size() > 2 ? static_cast<DWORD>(atoi(a[2].c_str())) : 10000;
    return WaitForFormWindow(pid, a[1], timeout) ? 0 : 1;
  }
  HWND form = FindFormWindow(pid, a[1]);
  if (!form) return 1;
  if (command == "menu") return a.size() > 2 && ChooseMenuItem(pid, form, a[2]) ? 0 : 1;
  if (a.size() < 3) return 2;
  HWND control = FindControlWindow(form, a[2]);
  if (!control) return 1;
  if (command == "click") return ClickControl(control) ? 0 : 1;
  if (command == "input-click") return InputClickControl(control, ButtonOf(a, 3)) ? 0 : 1;
  if (command == "text") {
    printf("%s\n", ReadControlText(control).c_str());
    return 0;
  }
  if (command == "rows") {
    printf("%d\n", ListRowCountOf(control));
    return 0;
  }
  if (command == "drop" && a.size() > 3) {
    return DropFiles(control, std::vector<std::string>(a.begin() + 3, a.end())) ? 0 : 1;
  }
  if (a.size() < 4) return 2;
  if (command == "select") return SelectComboItem(control, atoi(a[3].c_str())) ? 0 : 1;
  if (command == "type") return SetControlText(control, a[3]) ? 0 : 1;
  if (command == "cell" && a.size() > 4) {
    printf("%s\n", ReadListCell(control, atoi(a[3].c_str()), atoi(a[4].c_str())).c_str());
    return 0;
  }
  if (command == "dblclick-cell" && a.size() > 4) {
    return DoubleClickListCell(control, atoi(a[3].c_str()), atoi(a[4].c_str())) ? 0 : 1;
  }
  if (command == "click-cell" && a.size() > 4) {
    return ClickListCell(control, atoi(a[3].c_str()), atoi(a[4].c_str())) ? 0 : 1;
  }
  if (command == "rclick-cell" && a.size() > 4) {
    return RightClickListCell(control, atoi(a[3].c_str()), atoi(a[4].c_str())) ? 0 : 1;
  }
  if (command == "input-click-cell" && a.size() > 4) {
    return InputClickListCell(control, atoi(a[3].c_str()), atoi(a[4].c_str()), ButtonOf(a, 5)) ? 0 : 1;
  }
  if (command == "input-drag" && a.size() > 6) {
    POINT at{atoi(a[3].c_str()), atoi(a[4].c_str())};
    return InputDragAt(control, at, atoi(a[5].c_str()), atoi(a[6].c_str())) ? 0 : 1;
  }
  if (command == "key") return PressKey(control, atoi(a[3].c_str())) ? 0 : 1;
  if (command == "dblclick" && a.size() > 4) {
    return DoubleClickAt(control, atoi(a[3].c_str()), atoi(a[4].c_str())) ? 0 : 1;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  DWORD pid = ProcessIdOf(argv[1]);
  if (!pid) {
    fprintf(stderr, "no process %s\n", argv[1]);
    return 1;
  }
  int result = Run(pid, std::vector<std::string>(argv + 2, argv + argc));
  return result == 2 ? Usage() : result;
}
