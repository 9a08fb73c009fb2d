// The end-to-end tests' wait for what a starting program shows (tests/wait_until.h): it lets a
// late program go on, but gives up on one that does no work and at once on one that has ended.
#include <gtest/gtest.h>

#include <string>

#include "foundation/handles.h"
#include "runtime/runtime.h"
#include "tests/wait_until.h"

namespace {

// automation_testprog.exe waiting on an event of the test, which nothing sets: a program that
// started and then waits for good.
UniqueHandle StartHeldProgram(const std::string& eventName) {
  std::string command = "\"" + ProgramFolder() + "automation_testprog.exe\" --hold " + eventName;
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

TEST(StartupWait, GivesUpOnAProgramThatDoesNoWorkAndOnOneThatHasEnded) {
  const std::string name = "qh-startup-wait-" + std::to_string(GetCurrentProcessId());
  UniqueHandle release(CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
  ASSERT_TRUE(release);
  UniqueHandle held = StartHeldProgram(name);
  ASSERT_TRUE(held);

  // It holds for a minute; with 2 s of no work allowed, the wait ends long before.
  DWORD start = GetTickCount();
  EXPECT_FALSE(WaitWhileItWorks(held.get(), [] { return false; }, 2000, 120000));
  EXPECT_LT(GetTickCount() - start, 30000u) << "the wait went on while the program did no work";
  EXPECT_EQ(WaitForSingleObject(held.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the program had ended";

  // Once it has ended, the wait ends at once, however long no work is allowed.
  ASSERT_TRUE(SetEvent(release.get()));
  ASSERT_EQ(WaitForSingleObject(held.get(), 10000), WAIT_OBJECT_0);
  start = GetTickCount();
  EXPECT_FALSE(WaitWhileItWorks(held.get(), [] { return false; }, 60000, 120000));
  EXPECT_LT(GetTickCount() - start, 1000u);
}
