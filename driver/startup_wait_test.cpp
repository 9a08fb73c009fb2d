// The end-to-end tests' wait for what a starting program shows (tests/wait_until.h): it lets a
// late program go on, but gives up on an idle one (a timer ticking included) and at once on one that has ended.
#include <gtest/gtest.h>

#include <string>

#include "foundation/handles.h"
#include "runtime/runtime.h"
#include "tests/wait_until.h"

namespace {

// automation_testprog.exe waiting on an event of the test, which nothing sets: a program that
// started and then waits for good (mode --hold), or does so answering a timer (--tick).
UniqueHandle StartHeldProgram(const std::string& eventName, const char* mode) {
  std::string command = "\"" + ProgramFolder() + "automation_testprog.exe\" " + mode + " " + eventName;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return UniqueHandle();
  }
  CloseHandle(info.hThread);
  return UniqueHandle(info.hProcess);
}

}  // namespace

// Both modes: a program that waits, and one that waits answering a timer.
TEST(StartupWait, GivesUpOnAnIdleProgramTimerOrNotAndAtOnceOnOneThatHasEnded) {
  for (const char* mode : {"--hold", "--tick"}) {
    const std::string name = "qh-startup-wait-" + std::to_string(GetCurrentProcessId()) + mode;
    UniqueHandle release(CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
    ASSERT_TRUE(release);
    UniqueHandle held = StartHeldProgram(name, mode);
    ASSERT_TRUE(held) << mode;

    // It holds for a minute; with 2 s of idleness allowed, the wait ends long before.
    DWORD start = GetTickCount();
    EXPECT_FALSE(WaitWhileItWorks(held.get(), [] { return false; }, 2000, 120000)) << mode;
    EXPECT_LT(GetTickCount() - start, 30000u) << mode << ": the wait went on while the program was idle";
    EXPECT_EQ(WaitForSingleObject(held.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << mode << ": it had ended";

    // Once it has ended, the wait ends at once, however long idleness is allowed.
    ASSERT_TRUE(SetEvent(release.get()));
    ASSERT_EQ(WaitForSingleObject(held.get(), 10000), WAIT_OBJECT_0) << mode;
    start = GetTickCount();
    EXPECT_FALSE(WaitWhileItWorks(held.get(), [] { return false; }, 60000, 120000)) << mode;
    EXPECT_LT(GetTickCount() - start, 1000u) << mode;
  }
}

TEST(WorkedBetween, AThreadComingOrGoingOrATwentiethOfAProcessor) {
  constexpr uint64_t kMs = 10000;   // 100 ns units
  struct Case {
    ProcessWork before, after;
    DWORD elapsedMs;
    bool worked;
  } cases[] = {
      {{1000 * kMs, 3}, {1000 * kMs, 3}, 500, false},
      {{1000 * kMs, 3}, {1010 * kMs, 3}, 500, false},   // an idle program's tick
      {{1000 * kMs, 3}, {1024 * kMs, 3}, 500, false},
      {{1000 * kMs, 3}, {1025 * kMs, 3}, 500, true},    // 5 % of the time between the looks
      {{1000 * kMs, 3}, {1025 * kMs, 3}, 1000, false},
      {{1000 * kMs, 3}, {1500 * kMs, 3}, 500, true},
      {{1000 * kMs, 3}, {1000 * kMs, 4}, 500, true},    // a thread started
      {{1000 * kMs, 4}, {900 * kMs, 3}, 500, true},     // one ended, with its time
      {{1000 * kMs, 3}, {900 * kMs, 3}, 500, false},    // threads came and went, the rest idle
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WorkedBetween(c.before, c.after, c.elapsedMs), c.worked)
        << c.before.time / kMs << " ms, " << c.before.threads << " threads -> " << c.after.time / kMs << " ms, "
        << c.after.threads << " threads in " << c.elapsedMs << " ms";
  }
}
