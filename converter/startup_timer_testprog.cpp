// Times program starts for tools/bench-startup.sh: starts PROGRAM RUNS times and prints, one line
// per run, the milliseconds from the process start until it shows a visible window (with FORM:
// the visible form of that name), then ends it.
//   startup_timer_testprog PROGRAM RUNS [FORM]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/automation.h"
#include "foundation/handles.h"

namespace {

struct Search {
  DWORD processId;
  const std::string* form;
  bool found;
};

// Only top-level windows are looked at, the same for both programs, so that watching costs the
// program under test no more than the floor.
BOOL CALLBACK FindVisible(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && IsWindowVisible(window) &&
      (search->form->empty() || WindowName(window) == *search->form)) {
    search->found = true;
  }
  return !search->found;
}

bool ShowsWindow(DWORD processId, const std::string& form) {
  Search search{processId, &form, false};
  EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency) {
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string command = std::string("\"") + argv[1] + "\"";
  int runs = atoi(argv[2]);
  std::string form = argc > 3 ? argv[3] : "";
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  for (int run = 0; run < runs; ++run) {
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    LARGE_INTEGER start, now;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      return 1;
    }
    UniqueHandle process(info.hProcess);
    CloseHandle(info.hThread);
    bool shown = false;
    do {
      QueryPerformanceCounter(&now);
      shown = ShowsWindow(info.dwProcessId, form);
      if (!shown) Sleep(5);
    } while (!shown && Milliseconds(start, now, frequency) < 60000);
    printf("%.0f\n", shown ? Milliseconds(start, now, frequency) : -1.0);
    fflush(stdout);
    TerminateProcess(process.get(), 0);
    WaitForSingleObject(process.get(), 10000);
  }
  return 0;
}
