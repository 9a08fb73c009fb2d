// The message box that ends itself after a time. The converter's boxes and the remover's success
// box both rest on it; the remover links no window controls, so it lives here.
#pragma once

#include <windows.h>

#include <string>

// What the box returns when it ended itself: the value the system's own timed box reports.
const int kTimedBoxTimedOut = 32000;

// The system's result for the pressed button (IDOK, IDYES, ...), kTimedBoxTimedOut once timeoutMs
// have passed, 0 when no box could be shown. No time limit when timeoutMs is 0 or less. Text and
// caption are code-page-936 text.
int ShowSelfClosingMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type,
                              int timeoutMs);
