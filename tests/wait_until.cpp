#include "tests/wait_until.h"

#include <tlhelp32.h>

#include "foundation/handles.h"

uint64_t ProcessWorkMark(DWORD processId) {
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot) return 0;
  uint64_t mark = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID != processId) continue;
    // A thread that came or went changes the mark as well as time spent.
    mark += uint64_t{1} << 56;
    UniqueHandle thread(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID));
    FILETIME created{}, ended{}, kernel{}, user{};
    if (thread && GetThreadTimes(thread.get(), &created, &ended, &kernel, &user)) {
      mark += (uint64_t{kernel.dwHighDateTime} << 32 | kernel.dwLowDateTime) +
              (uint64_t{user.dwHighDateTime} << 32 | user.dwLowDateTime);
    }
  }
  return mark;
}
