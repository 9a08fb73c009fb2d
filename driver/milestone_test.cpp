// The window side standing together, worked from another process as a user would: a borderless
// job window loaded by the runtime takes dropped files into its list, answers a double-click on a
// cell, shows its title bar and logo on the screen, and closes from its own button.
#include <gtest/gtest.h>

#include <cstdlib>

#include "driver/automation.h"
#include "foundation/handles.h"
#include "runtime/runtime.h"
#include "tests/wait_until.h"

namespace {

// Reads through a device context on the whole screen, not on the window, so it sees whatever is on
// top at that point; this is why the test brings the window to the front before sampling.
COLORREF ScreenPixel(int x, int y) {
  WindowDC screen(nullptr);
  return GetPixel(screen.get(), x, y);
}

// Each channel may differ by at most 8: RGB(64,133,247) against RGB(60,135,250) differs by 4, 2
// and 3 and passes, while a difference of 9 in any one channel fails.
bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 8 && std::abs(GetGValue(a) - GetGValue(b)) <= 8 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 8;
}

}  // namespace

TEST(Milestone, BorderlessJobWindowDrivenFromAnotherProcess) {
  std::string command = "\"" + ProgramFolder() + "milestone_testprog.exe\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // The path is quoted so a program folder with spaces stays one argument, and command.data() is
  // passed because CreateProcessA needs a writable command line.
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  UniqueHandle process(info.hProcess);
  // Only the process handle is needed, to wait for the exit at the end; the thread handle is
  // closed at once.
  CloseHandle(info.hThread);

  HWND window = nullptr;
  // The window is kept from inside the predicate; the wait gives up early if the program goes idle
  // or ends before the form appears.
  WaitWhileItWorks(process.get(), [&] { return (window = FindFormWindow(info.dwProcessId, "演示窗口")) != nullptr; });
  ASSERT_NE(window, nullptr);
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  EXPECT_EQ(outer.right - outer.left, 640);
  EXPECT_EQ(outer.bottom - outer.top, 420);
  // With the client area as large as the outer rectangle, there is no nonclient area at all.
  EXPECT_EQ(client.right, 640) << "no frame left or right";
  EXPECT_EQ(client.bottom, 420) << "no caption or frame";

  HWND list = FindControlWindow(window, "超级列表框1");
  ASSERT_NE(list, nullptr);
  // One path holds a space and both hold non-ASCII characters, so the cell checks below show each
  // path arrived whole, one row per path.
  ASSERT_TRUE(DropFiles(list, {"C:\\测试\\甲.pdf", "C:\\测试\\乙 文件.pdf"}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list) == 2; }));
  EXPECT_EQ(ReadListCell(list, 0, 0), "C:\\测试\\甲.pdf");
  EXPECT_EQ(ReadListCell(list, 1, 0), "C:\\测试\\乙 文件.pdf");
  EXPECT_EQ(ReadListCell(list, 1, 1), "等待处理");

  // Row 1 is the second row; the program reports it counted from 1, hence "双击了第2行".
  ASSERT_TRUE(DoubleClickListCell(list, 1, 1));
  HWND status = FindControlWindow(window, "状态栏");
  EXPECT_TRUE(WaitUntil([&] { return ReadControlText(status) == "双击了第2行"; })) << ReadControlText(status);

  // The pause gives the window time to come to the front and paint before screen pixels are read.
  SetForegroundWindow(window);
  Sleep(300);
  struct Case {
    int x, y;   // from the window's outer top-left corner
    COLORREF expected;
    const char* what;
  } cases[] = {
      {0, 0, RGB(64, 133, 247), "no frame: the title bar starts at the outer corner"},
      {300, 30, RGB(64, 133, 247), "title bar"},
      {14, 20, RGB(250, 140, 20), "opaque half of the logo"},
      {34, 20, RGB(64, 133, 247), "the title bar shows through the logo's transparent half"},
      {630, 410, RGB(255, 255, 255), "the window's own background"},
  };
  // Offsets are added to the outer corner, which with no frame is also the client origin.
  for (const auto& c : cases) {
    COLORREF seen = ScreenPixel(outer.left + c.x, outer.top + c.y);
    EXPECT_PRED2(Near, seen, c.expected) << c.what << " at " << c.x << "," << c.y << ": " << std::hex << seen;
  }

  // The close button's handler destroys the form, and the test expects the whole process to end
  // within 10 s.
  ASSERT_TRUE(ClickControl(FindControlWindow(window, "关闭")));
  EXPECT_EQ(WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0);
}
