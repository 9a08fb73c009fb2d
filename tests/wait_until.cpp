/*
 * Measures how much a process is doing: a thread snapshot counts the process's threads and sums
 * their kernel and user time, and WorkedBetween compares two such readings with the time between
 * them.
 */
#include "tests/wait_until.h"

#include <tlhelp32.h>

#include "foundation/handles.h"

ProcessWork ReadProcessWork(DWORD processId) {
  ProcessWork work;
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  // Without a snapshot the reading is zero time and zero threads.
  if (!snapshot) return work;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID != processId) continue;
    ++work.threads;
    // A thread that cannot be opened is counted but adds no time.
    UniqueHandle thread(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID));
    FILETIME created{}, ended{}, kernel{}, user{};
    if (thread && GetThreadTimes(thread.get(), &created, &ended, &kernel, &user)) {
      work.time += (uint64_t{kernel.dwHighDateTime} << 32 | kernel.dwLowDateTime) +
                   (uint64_t{user.dwHighDateTime} << 32 | user.dwLowDateTime);
    }
  }
  return work;
}

bool WorkedBetween(const ProcessWork& before, const ProcessWork& after, DWORD elapsedMs) {
  if (after.threads != before.threads) return true;
  // Threads that came and went between the looks can leave less time than before.
  uint64_t used = after.time > before.time ? after.time - before.time : 0;
  // Both sides are in 100 ns units: 500 ms elapsed is 5,000,000, so 250,000 units (25 ms of
  // processor) or more counts as work.
  return used * 20 >= uint64_t{elapsedMs} * 10000;
}
