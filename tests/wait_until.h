// Waiting in tests for a condition, not for a fixed time.
#pragma once

#include <windows.h>

#include <cstdint>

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

// A mark of the work a process has done so far: its threads' processor time and their number. It
// changes while the process works; it stays the same while every thread waits.
uint64_t ProcessWorkMark(DWORD processId);

// For what a starting program shows: a loaded bed makes a program late without stopping it, so the
// time allowed runs only while the process does no work at all. Polls the condition every 30 ms
// until it holds; false once the process has ended, has worked on without it for limitMs in all,
// or has done no work for quietMs (it waits for something that will not come).
template <typename Condition>
bool WaitWhileItWorks(HANDLE process, Condition condition, DWORD quietMs = 30000, DWORD limitMs = 240000) {
  const DWORD processId = GetProcessId(process);
  const DWORD start = GetTickCount();
  DWORD lastWork = start;
  DWORD lastLook = start;
  uint64_t mark = ProcessWorkMark(processId);
  while (!condition()) {
    DWORD now = GetTickCount();
    if (now - start > limitMs || WaitForSingleObject(process, 0) != WAIT_TIMEOUT) return false;
    if (now - lastLook >= 500) {
      lastLook = now;
      uint64_t seen = ProcessWorkMark(processId);
      if (seen != mark) {
        mark = seen;
        lastWork = now;
      }
    }
    if (now - lastWork > quietMs) return false;
    Sleep(30);
  }
  return true;
}
