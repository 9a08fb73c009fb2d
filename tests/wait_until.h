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

// What a process has done so far: its threads' processor time (100 ns units) and their number.
struct ProcessWork {
  uint64_t time = 0;
  size_t threads = 0;
};
ProcessWork ReadProcessWork(DWORD processId);

// Whether a process worked between two looks: a thread came or went, or it used a twentieth of a
// processor or more. An idle program under Wine still takes a few milliseconds now and then (and
// more with a timer or a tooltip under the pointer), which is not the work of a program starting.
bool WorkedBetween(const ProcessWork& before, const ProcessWork& after, DWORD elapsedMs);

// For what a starting program shows: a loaded bed makes a program late without stopping it, so the
// time allowed runs only while the process is idle. Polls the condition every 30 ms until it holds;
// false once the process has ended, has worked on without it for limitMs in all, or has been idle
// for quietMs (it waits for something that will not come).
template <typename Condition>
bool WaitWhileItWorks(HANDLE process, Condition condition, DWORD quietMs = 30000, DWORD limitMs = 240000) {
  const DWORD processId = GetProcessId(process);
  const DWORD start = GetTickCount();
  DWORD lastWork = start;
  DWORD lastLook = start;
  ProcessWork seen = ReadProcessWork(processId);
  while (!condition()) {
    DWORD now = GetTickCount();
    if (now - start > limitMs || WaitForSingleObject(process, 0) != WAIT_TIMEOUT) return false;
    if (now - lastLook >= 500) {
      ProcessWork work = ReadProcessWork(processId);
      if (WorkedBetween(seen, work, now - lastLook)) lastWork = now;
      seen = work;
      lastLook = now;
    }
    if (now - lastWork > quietMs) return false;
    Sleep(30);
  }
  return true;
}
