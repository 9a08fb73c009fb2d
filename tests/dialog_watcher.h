// Watching for a message box of this process from another thread, as a user would.
#pragma once

#include <windows.h>

#include <string>
#include <thread>

#include "foundation/text.h"
#include "tests/wait_until.h"

inline std::string DialogText(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return Utf16ToAnsi(WideTextToBytes(text));
}

// A visible dialog window of this process with the given title, or 0 once the time is up (the
// first window of a process can take seconds to come on a loaded machine).
inline HWND FindOwnDialog(const std::string& title) {
  HWND found = nullptr;
  WaitUntil([&] {
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, "#32770", nullptr)) != nullptr) {
      DWORD process = 0;
      GetWindowThreadProcessId(window, &process);
      if (process == GetCurrentProcessId() && IsWindowVisible(window) && DialogText(window) == title) {
        found = window;
        return true;
      }
    }
    return false;
  });
  return found;
}

struct SeenBox {
  HWND box = nullptr;
  HWND owner = nullptr;
  std::string text;
};

// Watches for the box and presses a button of it unless the button is 0.
class BoxWatcher {
 public:
  BoxWatcher(std::string title, int button)
      : thread_([this, title, button] {
          seen_.box = FindOwnDialog(title);
          if (!seen_.box) return;
          seen_.owner = GetWindow(seen_.box, GW_OWNER);
          seen_.text = DialogText(GetDlgItem(seen_.box, 0xFFFF));
          if (button) PostMessageA(seen_.box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        }) {}
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;
  ~BoxWatcher() { Join(); }
  const SeenBox& Join() {
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  SeenBox seen_;
  std::thread thread_;
};
