// The program's self-closing message box (its defaults, and results one less than the system's),
// and the search for this process's top-level window that owns it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "foundation/text.h"
#include "foundation/timed_message_box.h"

const int kMessageBoxTimedOut = kTimedBoxTimedOut - 1;   // 31999, as every result is one less

struct MessageBoxSettings {
  UINT type;
  std::string title;
  HWND owner;
  int timeoutMs;
};

// Results are the system's button identifier less 1 (0 OK, 1 Cancel, ..., 5 Yes, 6 No).
int MessageBoxTimed(const std::string& text, std::optional<UINT> type = std::nullopt,
                    std::optional<std::string> title = std::nullopt, std::optional<HWND> owner = std::nullopt,
                    std::optional<int> timeoutMs = std::nullopt);
MessageBoxSettings MessageBoxTimedDefaults(std::optional<UINT> type, std::optional<std::string> title,
                                           std::optional<HWND> owner, std::optional<int> timeoutMs);
int ShowTimedMessageBox(const std::string& text, const MessageBoxSettings& settings);

HWND FindProcessTopWindow(DWORD processId, std::optional<std::string> titlePart = std::nullopt,
                          std::optional<std::string> classPart = std::nullopt,
                          std::optional<int> timeLimitMs = std::nullopt, bool visibleOnly = true);
bool ContainsText936(const std::string& text, const std::string& part);
std::string GetWindowClassName(HWND window);
std::string GetWindowTitle(HWND window);
ByteArray GetWindowTextWide(HWND window);
