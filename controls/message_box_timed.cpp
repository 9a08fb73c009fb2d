#include "controls/message_box_timed.h"

#include <map>
#include <vector>

#include "foundation/files.h"
#include "foundation/handles.h"

namespace {

const UINT kSystemTimeoutResult = 32000;
const int kDefaultTimeoutMs = 5000;
const DWORD kNoTimeLimitMs = 31536000;

// MessageBoxTimeoutA exists under Wine but ignores its time-out. A box made by MessageBoxA is
// caught by a thread hook as it is created and ended by a thread timer with the same result.
struct PendingBox {
  HWND box = nullptr;
};

thread_local std::vector<PendingBox*> waitingForWindow;
thread_local std::map<UINT_PTR, PendingBox*> timedBoxes;

LRESULT CALLBACK CatchBoxWindow(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && !waitingForWindow.empty()) {
    HWND window = reinterpret_cast<HWND>(wParam);
    if (GetWindowClassName(window) == "#32770") {
      waitingForWindow.back()->box = window;
      waitingForWindow.pop_back();
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK EndBoxAtTimeout(HWND, UINT, UINT_PTR timerId, DWORD) {
  KillTimer(nullptr, timerId);
  auto found = timedBoxes.find(timerId);
  if (found != timedBoxes.end() && found->second->box) EndDialog(found->second->box, kSystemTimeoutResult);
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

bool MatchesParts(HWND window, const std::optional<std::string>& titlePart,
                  const std::optional<std::string>& classPart) {
  if (classPart && !ContainsText936(GetWindowClassName(window), *classPart)) return false;
  if (titlePart && !ContainsText936(GetWindowTitle(window), *titlePart)) return false;
  return true;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// The top-level windows in Z order, topmost first.
std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> windows;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

}  // namespace

MessageBoxSettings MessageBoxTimedDefaults(std::optional<UINT> type, std::optional<std::string> title,
                                           std::optional<HWND> owner, std::optional<int> timeoutMs) {
  MessageBoxSettings settings;
  settings.owner = owner ? *owner : FindProcessTopWindow(GetCurrentProcessId(), std::nullopt, std::nullopt, 1000);
  settings.title = title ? *title : "友情提醒";
  settings.type = type.value_or(MB_OK);
  settings.timeoutMs = timeoutMs.value_or(kDefaultTimeoutMs);
  return settings;
}

int ShowTimedMessageBox(const std::string& text, const MessageBoxSettings& settings) {
  PendingBox pending;
  UniqueHook hook(SetWindowsHookExA(WH_CBT, CatchBoxWindow, nullptr, GetCurrentThreadId()));
  WaitForBoxWindow waiting(&pending);
  BoxTimer timer(&pending, settings.timeoutMs);
  int result = MessageBoxA(settings.owner, text.c_str(), settings.title.c_str(), settings.type);
  return result - 1;
}

int MessageBoxTimed(const std::string& text, std::optional<UINT> type, std::optional<std::string> title,
                    std::optional<HWND> owner, std::optional<int> timeoutMs) {
  return ShowTimedMessageBox(text, MessageBoxTimedDefaults(type, std::move(title), owner, timeoutMs));
}

HWND FindProcessTopWindow(DWORD processId, std::optional<std::string> titlePart,
                          std::optional<std::string> classPart, std::optional<int> timeLimitMs, bool visibleOnly) {
  DWORD start = GetTickCount();
  DWORD limit = (timeLimitMs && *timeLimitMs >= 0) ? static_cast<DWORD>(*timeLimitMs) : kNoTimeLimitMs;
  // Events run between steps, and other programs open and close windows meanwhile: a step from a
  // window that just went away would end the walk early, so the walk follows a list taken first.
  for (HWND window : TopLevelWindows()) {
    if (GetTickCount() - start >= limit) return nullptr;
    if (!IsWindow(window) || (visibleOnly && !IsWindowVisible(window))) continue;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId && !GetParent(window) && MatchesParts(window, titlePart, classPart)) return window;
    PumpMessages();
  }
  return nullptr;
}

bool ContainsText936(const std::string& text, const std::string& part) {
  if (text.empty()) return false;
  if (part.empty()) return true;
  for (size_t i = 0; i + part.size() <= text.size();) {
    if (text.compare(i, part.size(), part) == 0) return true;
    i += (IsLeadByte936(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
  }
  return false;
}

std::string GetWindowClassName(HWND window) {
  char name[261] = {};
  int length = GetClassNameA(window, name, 260);
  return std::string(name, length > 0 ? static_cast<size_t>(length) : 0);
}

std::string GetWindowTitle(HWND window) { return Utf16ToAnsi(GetWindowTextWide(window)); }

ByteArray GetWindowTextWide(HWND window) {
  int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  ByteArray text((static_cast<size_t>(length) + 1) * 2, 0);
  int copied = GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), length + 1);
  if (copied <= 0) return {};
  // The length of an ANSI window's text may count its bytes; keep the characters and one zero.
  text.resize((static_cast<size_t>(copied) + 1) * 2);
  return text;
}
