/*
 * Shows the program's self-closing message box and finds a process's top-level window.
 * MessageBoxTimed fills defaults through MessageBoxTimedDefaults, whose owner is this process's
 * first visible top window found within 1000 ms. It then shows the box through
 * ShowTimedMessageBox, which returns the system's result less one. FindProcessTopWindow walks a
 * snapshot of top-level windows, pumping messages between steps. It filters by owning process,
 * absence of a parent, visibility and title or class parts, where ContainsText936 matches the
 * parts without starting inside a double-byte character.
 */
#include "controls/message_box_timed.h"

#include <vector>

#include "foundation/files.h"

namespace {

const int kDefaultTimeoutMs = 5000;
// Used when no limit is given or the given one is negative.
const DWORD kNoTimeLimitMs = 31536000;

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
  // The title, type and timeout each fall back separately, so any subset can be supplied.
  settings.title = title ? *title : "友情提醒";
  settings.type = type.value_or(MB_OK);
  settings.timeoutMs = timeoutMs.value_or(kDefaultTimeoutMs);
  return settings;
}

int ShowTimedMessageBox(const std::string& text, const MessageBoxSettings& settings) {
  // The system's identifier less one: OK, which is 1, is returned as 0.
  return ShowSelfClosingMessageBox(settings.owner, text, settings.title, settings.type, settings.timeoutMs) - 1;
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
    // Unsigned subtraction still gives the elapsed time when the tick count wraps.
    if (GetTickCount() - start >= limit) return nullptr;
    if (!IsWindow(window) || (visibleOnly && !IsWindowVisible(window))) continue;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // A window with a parent is not top-level for this search, even when EnumWindows lists it.
    if (owner == processId && !GetParent(window) && MatchesParts(window, titlePart, classPart)) return window;
    // Pumping lets this thread's own windows keep answering while the walk goes on.
    PumpMessages();
  }
  return nullptr;
}

bool ContainsText936(const std::string& text, const std::string& part) {
  // Empty text never matches, not even an empty part.
  if (text.empty()) return false;
  if (part.empty()) return true;
  for (size_t i = 0; i + part.size() <= text.size();) {
    if (text.compare(i, part.size(), part) == 0) return true;
    // Steps over a whole double-byte character. With text "\xB0\xA1" and part "\xA1", i goes from
    // 0 to 2 and the trail byte is never compared, so the answer is false.
    i += (IsLeadByte936(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
  }
  return false;
}

std::string GetWindowClassName(HWND window) {
  char name[261] = {};
  // Room for 260 characters plus the zero; a failed call gives 0 or less and an empty name.
  int length = GetClassNameA(window, name, 260);
  return std::string(name, length > 0 ? static_cast<size_t>(length) : 0);
}

std::string GetWindowTitle(HWND window) { return Utf16ToAnsi(GetWindowTextWide(window)); }

// Returns UTF-16 bytes that end in one zero character, or empty when the window has no text.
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
