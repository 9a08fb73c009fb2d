#include "foundation/timed_message_box.h"

#include <map>
#include <vector>

#include "foundation/handles.h"
#include "foundation/text.h"

namespace {

// MessageBoxTimeout is undocumented and Wine ignores its time-out. A box made by MessageBoxW is
// caught by a thread hook as it is created and ended by a thread timer with the same result; the
// timer's message reaches its callback through the box's own loop.
struct PendingBox {
  HWND box = nullptr;
};

thread_local std::vector<PendingBox*> waitingForWindow;
thread_local std::map<UINT_PTR, PendingBox*> timedBoxes;

bool IsDialogClass(HWND window) {
  char name[16] = {};
  return GetClassNameA(window, name, sizeof(name)) > 0 && std::string(name) == "#32770";
}

LRESULT CALLBACK CatchBoxWindow(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && !waitingForWindow.empty()) {
    HWND window = reinterpret_cast<HWND>(wParam);
    if (IsDialogClass(window)) {
      waitingForWindow.back()->box = window;
      waitingForWindow.pop_back();
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK EndBoxAtTimeout(HWND, UINT, UINT_PTR timerId, DWORD) {
  KillTimer(nullptr, timerId);
  auto found = timedBoxes.find(timerId);
  if (found != timedBoxes.end() && found->second->box) EndDialog(found->second->box, kTimedBoxTimedOut);
}

class BoxTimer {
 public:
  BoxTimer(PendingBox* pending, int timeoutMs) {
    if (timeoutMs <= 0) return;
    id_ = SetTimer(nullptr, 0, static_cast<UINT>(timeoutMs), EndBoxAtTimeout);
    if (id_) timedBoxes[id_] = pending;
  }
  ~BoxTimer() {
    if (!id_) return;
    KillTimer(nullptr, id_);
    timedBoxes.erase(id_);
  }
  BoxTimer(const BoxTimer&) = delete;
  BoxTimer& operator=(const BoxTimer&) = delete;

 private:
  UINT_PTR id_ = 0;
};

class WaitForBoxWindow {
 public:
  explicit WaitForBoxWindow(PendingBox* pending) : pending_(pending) { waitingForWindow.push_back(pending); }
  ~WaitForBoxWindow() {
    for (auto it = waitingForWindow.begin(); it != waitingForWindow.end(); ++it) {
      if (*it == pending_) {
        waitingForWindow.erase(it);
        break;
      }
    }
  }
  WaitForBoxWindow(const WaitForBoxWindow&) = delete;
  WaitForBoxWindow& operator=(const WaitForBoxWindow&) = delete;

 private:
  PendingBox* pending_;
};

std::wstring Wide(const std::string& text) { return WideTextOf(AnsiToUtf16(text)); }

}  // namespace

int ShowSelfClosingMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type,
                              int timeoutMs) {
  PendingBox pending;
  UniqueHook hook(SetWindowsHookExA(WH_CBT, CatchBoxWindow, nullptr, GetCurrentThreadId()));
  WaitForBoxWindow waiting(&pending);
  BoxTimer timer(&pending, timeoutMs);
  return MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), type);
}
