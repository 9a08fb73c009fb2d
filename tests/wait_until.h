// Waiting in tests for a condition, not for a fixed time.
#pragma once

#include <windows.h>

// Polls a condition every 30 ms until it holds or the time is up; whether it held.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = 10000) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(30);
  }
  return true;
}
