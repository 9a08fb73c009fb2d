#include "driver/automation.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include "foundation/handles.h"
#include "runtime/runtime.h"
#include "tests/wait_until.h"

namespace {

std::string Beside(const char* name) { return ProgramFolder() + name; }

// Runs qhdriver.exe with the arguments; its exit code, 99 when it did not end.
DWORD RunDriver(const std::string& arguments) {
  std::string command = "\"" + Beside("qhdriver.exe") + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return 99;
  }
  UniqueHandle driver(info.hProcess);
  CloseHandle(info.hThread);
  DWORD code = 99;
  if (WaitForSingleObject(driver.get(), 10000) == WAIT_OBJECT_0) GetExitCodeProcess(driver.get(), &code);
  return code;
}

// Starts the driven program and closes it at the end of the test.
class Driven : public testing::Test {
 protected:
  void SetUp() override {
    std::string command = "\"" + Beside("automation_testprog.exe") + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    process_.reset(info.hProcess);
    CloseHandle(info.hThread);
    pid_ = info.dwProcessId;
    WaitWhileItWorks(process_.get(), [&] { return (form_ = FindFormWindow(pid_, "驱动测试")) != nullptr; });
    ASSERT_NE(form_, nullptr);
  }
  void TearDown() override {
    if (form_) PostMessageA(form_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.get(), 5000) != WAIT_OBJECT_0) TerminateProcess(process_.get(), 1);
  }
  HWND Find(const char* name) { return FindControlWindow(form_, name); }
  // Waits until the result label shows the expected text.
  std::string ResultAfter(const std::string& expected) {
    for (int i = 0; i < 100; ++i) {
      std::string text = ReadControlText(Find("结果"));
      if (text == expected) return text;
      Sleep(30);
    }
    return ReadControlText(Find("结果"));
  }
  UniqueHandle process_;
  DWORD pid_ = 0;
  HWND form_ = nullptr;
};

}  // namespace

TEST_F(Driven, FindsControlsByNameInsideContainers) {
  EXPECT_EQ(WindowName(form_), "驱动测试");
  EXPECT_TRUE(IsFormWindow(form_));
  HWND list = Find("列表");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(WindowName(list), "列表");
  EXPECT_EQ(ListRowCountOf(list), 2);
  EXPECT_EQ(Find("没有"), nullptr);
}

TEST_F(Driven, ClicksSelectsTypesAndReads) {
  ASSERT_TRUE(ClickControl(Find("图片按钮")));
  EXPECT_EQ(ResultAfter("图片按钮"), "图片按钮");
  ASSERT_TRUE(SelectComboItem(Find("组合框"), 2));
  EXPECT_EQ(ResultAfter("选择2"), "选择2");
  ASSERT_TRUE(SetControlText(Find("编辑框"), "输入的文字"));
  EXPECT_EQ(ReadControlText(Find("编辑框")), "输入的文字");
  ASSERT_TRUE(DoubleClickAt(Find("列表"), 20, 8));
  std::string shown = ResultAfter("双击20,8");
  EXPECT_EQ(shown.rfind("双击", 0), 0u) << shown;
}

TEST_F(Driven, ReadsComboItemsAndFindsEveryControlOfAName) {
  EXPECT_EQ(ComboItems(Find("组合框")), (std::vector<std::string>{"一", "二", "三"}));
  EXPECT_TRUE(ComboItems(Find("编辑框")).empty());
  std::vector<HWND> lists = FindControlWindows(form_, "列表");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0], Find("列表"));
  EXPECT_TRUE(FindControlWindows(form_, "没有").empty());
}

TEST_F(Driven, PressesMessageBoxButtonsByIdentifier) {
  ASSERT_TRUE(ClickControl(Find("按钮")));
  HWND box = nullptr;
  for (int i = 0; i < 100 && !(box = FindMessageBox(pid_)); ++i) Sleep(30);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(PressDialogButtonId(box, IDYES));   // an OK and Cancel box has no Yes
  EXPECT_TRUE(PressDialogButtonId(box, IDCANCEL));
  for (int i = 0; i < 100 && FindMessageBox(pid_); ++i) Sleep(30);
  EXPECT_EQ(FindMessageBox(pid_), nullptr);
}

TEST_F(Driven, AnswersMessageBoxes) {
  ASSERT_TRUE(ClickControl(Find("按钮")));
  HWND box = nullptr;
  for (int i = 0; i < 100 && !(box = FindMessageBox(pid_)); ++i) Sleep(30);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(MessageBoxText(box), "按钮被按下");
  EXPECT_TRUE(PressDialogButton(box, "取消") || PressDialogButton(box, "Cancel"));
  for (int i = 0; i < 100 && FindMessageBox(pid_); ++i) Sleep(30);
  EXPECT_EQ(FindMessageBox(pid_), nullptr);
}

TEST_F(Driven, ChoosesPopupMenuItems) {
  HWND list = Find("列表");
  PostMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 8));
  PostMessageA(list, WM_RBUTTONUP, 0, MAKELPARAM(20, 8));
  bool chosen = false;
  for (int i = 0; i < 100 && !(chosen = ChooseMenuItem(pid_, form_, "移除文件")); ++i) Sleep(30);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(ResultAfter("菜单"), "菜单");
}

TEST_F(Driven, ClicksListRowsAndOpensTheirMenu) {
  HWND list = Find("列表");
  ASSERT_TRUE(ClickListCell(list, 1, 0));
  for (int i = 0; i < 100 && SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) != 1; ++i) {
    Sleep(30);
  }
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  ASSERT_TRUE(RightClickListCell(list, 0, 0));
  bool chosen = false;
  for (int i = 0; i < 100 && !(chosen = ChooseMenuItem(pid_, form_, "移除文件")); ++i) Sleep(30);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(ResultAfter("菜单"), "菜单");
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0) << "the right click selects";
  EXPECT_FALSE(ClickListCell(list, 5, 0)) << "no such row";
}

TEST_F(Driven, PressesKeysInAControl) {
  ASSERT_TRUE(PressKey(Find("编辑框"), VK_RETURN));
  EXPECT_EQ(ResultAfter("键13"), "键13");
}

TEST_F(Driven, DriverProgramWaitsForAForm) {
  EXPECT_EQ(RunDriver(std::to_string(pid_) + " wait-form 驱动测试 5000"), 0u);
}

// The program waits for a child in the loop of a long run, which lets only the user's input
// through: clicks of real input reach it there, a left one on a button (from qhdriver.exe) and a
// right one on a list row, whose menu is then chosen; the wait itself goes on until released.
TEST_F(Driven, InputClicksReachAProgramThatWaitsForAChild) {
  ASSERT_TRUE(ClickControl(Find("等待")));
  ASSERT_EQ(ResultAfter("等待中"), "等待中");
  EXPECT_EQ(RunDriver(std::to_string(pid_) + " input-click 驱动测试 图片按钮"), 0u);
  EXPECT_EQ(ResultAfter("图片按钮"), "图片按钮");
  HWND list = Find("列表");
  ASSERT_TRUE(InputClickListCell(list, 1, 0, MouseButton::kRight));
  bool chosen = false;
  for (int i = 0; i < 100 && !(chosen = ChooseMenuItem(pid_, form_, "移除文件")); ++i) Sleep(30);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(ResultAfter("菜单"), "菜单");
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1) << "the right click selects";
  // A point where another control takes the input is not clicked: 按钮 lies left of 图片按钮.
  EXPECT_FALSE(InputClickAt(Find("图片按钮"), POINT{-20, 5}, MouseButton::kLeft));
  UniqueHandle release(OpenEventA(EVENT_MODIFY_STATE, FALSE, ("qh-automation-hold-" + std::to_string(pid_)).c_str()));
  ASSERT_TRUE(release);
  SetEvent(release.get());
  EXPECT_EQ(ResultAfter("菜单 等待结束"), "菜单 等待结束");
  EXPECT_EQ(FindMessageBox(pid_), nullptr) << "按钮 was not clicked";
}
