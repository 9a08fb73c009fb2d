#include "foundation/timed_message_box.h"

#include <vector>

#include "foundation/handles.h"
#include "foundation/text.h"

namespace {

// MessageBoxTimeout is undocumented and Wine ignores its time-out. A box made by MessageBoxW is
// caught by a thread hook as it is created and ended by a thread timer with the same result; the
// timer's message reaches its callback through the box's own loop. The time counts from when the
// box is first activated, which is when it shows: a box slow to come (the first window of a process
// on a loaded machine) still stays its whole time. Should it never be activated, it counts from
// its creation.
struct PendingBox {
  int timeoutMs = 0;
  HWND box = nullptr;
  UINT_PTR timer = 0;
  bool shown = false;
};

// The boxes of this thread on their way or showing, the innermost last.
thread_local std::vector<PendingBox*> pendingBoxes;

bool IsDialogClass(HWND window) {
  char name[16] = {};
  return GetClassNameA(window, name, sizeof(name)) > 0 && std::string(name) == "#32770";
}

void CALLBACK EndBoxAtTimeout(HWND, UINT, UINT_PTR timerId, DWORD) {
  KillTimer(nullptr, timerId);
  for (PendingBox* pending : pendingBoxes) {
    if (pending->timer != timerId) continue;
    pending->timer = 0;
    if (pending->box) EndDialog(pending->box, kTimedBoxTimedOut);
  }
}

void CountFromNow(PendingBox& pending) {
  if (pending.timeoutMs <= 0) return;
  if (pending.timer) KillTimer(nullptr, pending.timer);
  pending.timer = SetTimer(nullptr, 0, static_cast<UINT>(pending.timeoutMs), EndBoxAtTimeout);
}

LRESULT CALLBACK FollowBoxWindow(int code, WPARAM wParam, LPARAM lParam) {
  HWND window = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_CREATEWND && !pendingBoxes.empty() && !pendingBoxes.back()->box && IsDialogClass(window)) {
    pendingBoxes.back()->box = window;
    CountFromNow(*pendingBoxes.back());
  } else if (code == HCBT_ACTIVATE) {
    for (PendingBox* pending : pendingBoxes) {
      if (pending->box != window || pending->shown) continue;
      pending->shown = true;
      CountFromNow(*pending);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Keeps a box in pendingBoxes while MessageBoxW runs; its timer goes with it.
class PendingBoxScope {
 public:
  explicit PendingBoxScope(PendingBox* pending) : pending_(pending) { pendingBoxes.push_back(pending); }
  ~PendingBoxScope() {
    if (pending_->timer) KillTimer(nullptr, pending_->timer);
    for (auto it = pendingBoxes.begin(); it != pendingBoxes.end(); ++it) {
      if (*it == pending_) {
        pendingBoxes.erase(it);
        break;
      }
    }
  }
  PendingBoxScope(const PendingBoxScope&) = delete;
  PendingBoxScope& operator=(const PendingBoxScope&) = delete;

 private:
  PendingBox* pending_;
};

std::wstring Wide(const std::string& text) { return WideTextOf(AnsiToUtf16(text)); }

}  // namespace

int ShowSelfClosingMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type,
                              int timeoutMs) {
  PendingBox pending;
  pending.timeoutMs = timeoutMs;
  PendingBoxScope scope(&pending);
  UniqueHook hook(SetWindowsHookExA(WH_CBT, FollowBoxWindow, nullptr, GetCurrentThreadId()));
  return MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), type);
}
