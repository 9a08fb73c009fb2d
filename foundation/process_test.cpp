/*
 * Each test runs the real functions against process_testprog.exe, a helper beside the test
 * executable whose first argument picks a behavior. A test then compares what the helper wrote
 * with what it expects: for a capture that is the text in the pipe, and for a shell start it is a
 * marker file. CallbackLog and RecordChunk let a test see each chunk the capture hands to the
 * callback, and choose the callback's answer. Paths with blanks and Chinese characters go through
 * the AnsiToUtf16 conversions on both sides, so they must come back unchanged.
 */
#include "foundation/process.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/text.h"
#include "tests/test_folder.h"

namespace {

// The helper is looked up in the folder of the running test executable, so it has to be built into
// the same folder.
std::string TestProgram() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return GetDirectoryPart(path) + "process_testprog.exe";
}

// The folder is made first so a copy can go under new subfolders; FALSE lets CopyFileW overwrite
// an existing target.
bool CopyTestProgram(const std::string& target) {
  CreateFolderPath(GetDirectoryPart(target));
  return CopyFileW(AsWide(AnsiToUtf16(TestProgram())), AsWide(AnsiToUtf16(target)), FALSE) != 0;
}

std::string ReadText(const std::string& path) {
  UniqueFile file(CreateFileW(AsWide(AnsiToUtf16(path)), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  // A missing file reads as "", which WaitForText takes as not yet written.
  if (!file) return "";
  char buffer[256];
  DWORD read = 0;
  // One read of at most 256 bytes is enough for the short marker texts the helper writes.
  ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr);
  return std::string(buffer, read);
}

// Waits for a file that a started program writes; "" after the time limit.
std::string WaitForText(const std::string& path) {
  // The shell gives back no process handle to wait on, so this polls: 100 tries with 50 ms pauses,
  // about five seconds in all.
  for (int i = 0; i < 100; ++i) {
    std::string text = ReadText(path);
    if (!text.empty()) return text;
    Sleep(50);
  }
  return "";
}

// Passed to the callback through its value. answer is what every call returns, and 0 keeps the
// capture going.
struct CallbackLog {
  std::vector<std::string> chunks;
  std::vector<LONG_PTR> reserved;
  int answer = 0;
};

int RecordChunk(const char* chunk, LONG_PTR value, LONG_PTR reserved) {
  auto* log = reinterpret_cast<CallbackLog*>(value);
  // The chunk is copied at once because it is valid only during the call.
  log->chunks.push_back(chunk);
  log->reserved.push_back(reserved);
  return log->answer;
}

}  // namespace

// "exit 3 failed" shows that a nonzero exit code still returns the output, and "sleep 0" shows
// that a child that writes nothing gives "".
TEST(RunAndCapture, CollectsWhatTheChildWrites) {
  struct Case {
    std::string arguments, expected;
  } cases[] = {
      {"print success", "success"},
      {"print \"success\n\"", "success\n"},
      {"pieces", "one two three"},
      {"stderr", "err out"},
      {"zero", "abef"},   // each chunk is cut at its zero byte; the next chunk still counts
      {"exit 3 failed", "failed"},
      {"sleep 0", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RunAndCapture(TestProgram(), c.arguments), c.expected) << c.arguments;
}

TEST(RunAndCapture, OutputLargerThanThePipeArrivesInOrder) {
  std::string expected;
  // The text is 108890 bytes (20 + 270 + 3600 + 45000 + 60000 for the one- to five-digit numbers
  // with their newlines). That is far more than a default pipe buffer, so the capture must read
  // while the child is still writing.
  for (int i = 0; i < 20000; ++i) expected += std::to_string(i) + "\n";
  EXPECT_EQ(RunAndCapture(TestProgram(), "lines 20000"), expected);
}

TEST(RunAndCapture, ExitCode259DoesNotKeepTheCaptureWaiting) {
  // 259 is the value GetExitCodeProcess reports for a running process, so polling the exit code
  // would never end. The second call covers such an exit with no output at all.
  EXPECT_EQ(RunAndCapture(TestProgram(), "exit 259 done"), "done");
  EXPECT_EQ(RunAndCapture(TestProgram(), "exit 259"), "");
}

TEST(RunAndCapture, MissingOrEmptyProgramGivesEmptyText) {
  TestFolder folder;
  EXPECT_EQ(RunAndCapture(folder / "missing.exe", "print x"), "");
  // An empty program is turned away before CreateProcessW is called.
  EXPECT_EQ(RunAndCapture("", "print x"), "");
  // No search of the path and no added extension: the program is exactly the file named.
  EXPECT_EQ(RunAndCapture("cmd.exe", "/c echo x"), "");
}

TEST(RunAndCapture, ProgramPathWithBlanksAndChinese) {
  TestFolder folder;
  std::string program = folder / "带 空格 的目录\\测试 程序.exe";
  ASSERT_TRUE(CopyTestProgram(program));
  // The helper converts its wide arguments back with the same conversion, so the text matches only
  // if both directions agree.
  EXPECT_EQ(RunAndCapture(program, "print 好"), "好");
}

TEST(RunAndCapture, BlankInPathNeverStartsAShorterProgramName) {
  TestFolder folder;
  // "...\a b\prog.exe" unquoted would start "...\a.exe" with the rest as its arguments.
  ASSERT_TRUE(CopyTestProgram(folder / "a.exe"));
  ASSERT_TRUE(CopyTestProgram(folder / "a b\\prog.exe"));
  // "right" can come only from prog.exe. a.exe would get "b\prog.exe" as its mode and write
  // "unknown mode".
  EXPECT_EQ(RunAndCapture(folder / "a b\\prog.exe", "print right"), "right");
}

TEST(RunAndCapture, CallbackSeesEachChunkAndItsValue) {
  CallbackLog log;
  std::string result = RunAndCapture(TestProgram(), "pieces", RecordChunk, reinterpret_cast<LONG_PTR>(&log));
  EXPECT_EQ(result, "one two three");
  std::string joined;
  for (const auto& chunk : log.chunks) joined += chunk;
  // The joined chunks must equal the result, so the callback sees exactly the text that is
  // appended, and no more.
  EXPECT_EQ(joined, result);
  for (LONG_PTR reserved : log.reserved) EXPECT_EQ(reserved, 0);
}

TEST(RunAndCapture, CallbackAnsweringNonZeroEndsTheCapture) {
  CallbackLog log;
  log.answer = 1;
  // The child writes "second" 600 ms after "first": a capture that went on would hold both.
  EXPECT_EQ(RunAndCapture(TestProgram(), "slow", RecordChunk, reinterpret_cast<LONG_PTR>(&log)), "first");
  EXPECT_EQ(log.chunks.size(), 1u);
}

TEST(RunAndCapture, ChildGetsNulAsInputAndNoReadEnd) {
  // "eof" shows the child read NUL. "0" in the next check shows that the pipe's read end, marked
  // not inheritable, did not reach it.
  EXPECT_EQ(RunAndCapture(TestProgram(), "stdin"), "eof");
  EXPECT_EQ(RunAndCapture(TestProgram(), "pipes"), "0");
}

// An inheritable handle of this program that was not meant for the child stays out of it.
TEST(RunAndCapture, ChildInheritsOnlyItsPipeAndInput) {
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  UniqueHandle event(CreateEventA(&inheritable, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  // An inherited handle keeps its value in the child, so the number passed as text names this
  // event only if the child inherited it.
  auto value = reinterpret_cast<ULONG_PTR>(event.get());
  EXPECT_EQ(RunAndCapture(TestProgram(), "setevent " + std::to_string(value)), "not held");
  // An event that is still unset confirms the child held no handle to it by any route.
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(RunAndCapture, EndsWithTheChildEvenWhenAGrandchildHoldsThePipe) {
  // The grandchild holds the pipe's write end until the event is set (or for 10 s): a capture
  // that waited for the pipe to close would take those 10 s.
  std::string eventName = "qh-grandchild-" + std::to_string(GetCurrentProcessId());
  // A named event lets the grandchild, a separate process, open it by name.
  UniqueHandle release(CreateEventA(nullptr, TRUE, FALSE, eventName.c_str()));
  ASSERT_TRUE(release);
  DWORD start = GetTickCount();
  EXPECT_EQ(RunAndCapture(TestProgram(), "grandchild " + eventName), "started");
  // Well below the grandchild's 10 s wait, so the capture must have ended when the child exited.
  EXPECT_LT(GetTickCount() - start, 8000u);
  // Releases the grandchild so it exits now instead of after 10 s.
  SetEvent(release.get());
}

TEST(QuoteArgument, ChildGetsTheArgumentBack) {
  const std::string k5C = "\x81\x5C";   // a double-byte character whose second byte is "\"
  std::vector<std::string> arguments = {
      "plain", "two words", "", "C:\\Program Files\\a b\\", "say \"hi\"", "a\\\"b", "a\\\\",
      "\\\\server\\share", "tab\there", "中文 路径\\文件.pdf", "结尾" + k5C, "空 格" + k5C,
      k5C + "\"" + k5C, "密码 " + k5C + " \\",
  };
  // In "args" mode the helper echoes each argument in brackets, so boundaries show and an empty
  // argument comes back as "[]".
  std::string commandLine = "args";
  std::string expected;
  for (const auto& argument : arguments) {
    commandLine += " " + QuoteArgument(argument);
    expected += "[" + argument + "]";
  }
  EXPECT_EQ(RunAndCapture(TestProgram(), commandLine), expected);
}

TEST(QuoteArgument, LeavesSimpleArgumentsAlone) {
  struct Case {
    std::string argument, expected;
  } cases[] = {
      {"abc", "abc"},
      {"C:\\a\\b.pdf", "C:\\a\\b.pdf"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"a b\\", "\"a b\\\\\""},
      {"a\"b", "\"a\\\"b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteArgument(c.argument), c.expected) << c.argument;
}

TEST(RunFile, ShowModesBecomeWindowStates) {
  struct Case {
    int mode, state;
  } cases[] = {
      {0, SW_SHOWNORMAL}, {1, SW_HIDE}, {2, SW_SHOWMINNOACTIVE}, {3, SW_SHOWMAXIMIZED}, {9, SW_SHOWNORMAL},
      {-1, SW_SHOWNORMAL},
  };
  for (const auto& c : cases) EXPECT_EQ(ShowModeToWindowState(c.mode), c.state) << c.mode;
}

TEST(RunFile, StartsTheProgramWithTheWindowState) {
  TestFolder folder;
  struct Case {
    int mode;
    std::string state;
  } cases[] = {{1, "0"}, {9, "1"}};
  for (const auto& c : cases) {
    std::string marker = folder / ("状态 " + std::to_string(c.mode) + ".txt");
    // The marker path has a blank and Chinese characters, so it is quoted for the helper's command
    // line.
    ASSERT_TRUE(RunFile(TestProgram(), "showstate " + QuoteArgument(marker), c.mode));
    // Mode 1 maps to SW_HIDE and mode 9 to SW_SHOWNORMAL, which the helper writes as the numbers
    // "0" and "1".
    EXPECT_EQ(WaitForText(marker), c.state) << c.mode;
  }
}

TEST(RunFile, MissingFileIsFailure) {
  TestFolder folder;
  EXPECT_FALSE(RunFile(folder / "missing.exe"));
  // The missing-folder case also covers a non-default show mode.
  EXPECT_FALSE(RunFile(folder / "缺少的目录\\missing.exe", "", 1));
}

// Started by the desktop shell, not by us: the program's starter is the shell's process, and it
// runs with no more rights than the shell has.
TEST(RunFileAsDesktopUser, TheDesktopShellStartsTheProgram) {
  TestFolder folder;
  std::string program = folder / "桌面 启动\\程序.exe";
  ASSERT_TRUE(CopyTestProgram(program));
  ASSERT_TRUE(RunFileAsDesktopUser(program));
  // Started with no arguments, the helper writes "starter elevation" into started-by.txt in its
  // own folder.
  std::string started = WaitForText(folder / "桌面 启动\\started-by.txt");
  ASSERT_FALSE(started.empty()) << "the program did not start";
  // Only the starter's file name before the blank is compared, case-insensitively.
  std::string starter = started.substr(0, started.find(' '));
  EXPECT_EQ(CompareStringOrdinal(AsWide(AnsiToUtf16(starter)), -1, L"explorer.exe", -1, TRUE), CSTR_EQUAL) << started;
}

TEST(ShellOpen, OpensAnExistingFileAndReportsAMissingOne) {
  TestFolder folder;
  std::string program = folder / "打开 测试\\prog.exe";
  ASSERT_TRUE(CopyTestProgram(program));
  EXPECT_TRUE(ShellOpen(program));
  // ShellOpen passes no arguments, so the helper takes its empty-mode branch and writes ran.txt.
  EXPECT_EQ(WaitForText(folder / "打开 测试\\ran.txt"), "ran");
  EXPECT_FALSE(ShellOpen(folder / "missing.exe"));
}

TEST(DoEventsIfInputPending, LeavesMessagesAloneWithoutInput) {
  MSG message;
  PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);   // make sure the thread has a queue
  // A message that DoEventsIfInputPending would remove if it pumped.
  PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
  // With input pending the function would pump, so the check below would be meaningless.
  if (GetInputState()) GTEST_SKIP() << "input is pending on this display";
  DoEventsIfInputPending();
  // The message still being queued shows nothing was pumped.
  EXPECT_TRUE(PeekMessageA(&message, nullptr, WM_APP, WM_APP, PM_REMOVE));
}
