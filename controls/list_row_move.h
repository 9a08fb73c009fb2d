// Moves the selected row of a report list one place up or down, or to the top or the bottom.
#pragma once

#include <windows.h>

#include <string>

enum ListMoveKind { kMoveUp = 1, kMoveDown = 2, kMoveToTop = 3, kMoveToBottom = 4 };

// "" when the row moved (or nothing had to be done), else the reason it did not.
std::string MoveListRow(HWND list, int kind, bool includeFirst = false);
void BringToForeground(HWND window);
