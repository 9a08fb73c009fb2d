#include "foundation/timed_message_box.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/handles.h"
#include "tests/dialog_watcher.h"

TEST(SelfClosingMessageBox, EndsWithTheButtonOrTheTimeOutResult) {
  struct Case {
    UINT type;
    int timeoutMs;
    int button;   // 0: nobody presses
    int expected;
  } cases[] = {
      {MB_YESNO, 10000, IDYES, IDYES},
      {MB_YESNO, 10000, IDNO, IDNO},
      {MB_OKCANCEL, 0, IDCANCEL, IDCANCEL},   // no time limit
      {MB_OK, -1, IDOK, IDOK},
      {MB_OK, 1000, 0, kTimedBoxTimedOut},
      {MB_YESNO | MB_ICONQUESTION, 1000, 0, kTimedBoxTimedOut},
      {MB_ICONINFORMATION, 1000, 0, kTimedBoxTimedOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.timeoutMs) + " " + std::to_string(c.button));
    BoxWatcher watcher("友情提醒", c.button);
    DWORD start = GetTickCount();
    EXPECT_EQ(ShowSelfClosingMessageBox(nullptr, "执行已完成！", "友情提醒", c.type, c.timeoutMs), c.expected);
    DWORD elapsed = GetTickCount() - start;
    const SeenBox& seen = watcher.Join();
    // A box that ends itself may be gone before a loaded machine lets the watcher look; its
    // time-out result alone shows it was there.
    if (c.button) {
      EXPECT_EQ(seen.text, "执行已完成！");
    } else {
      EXPECT_GE(elapsed, 950u) << "ended before its time";
    }
  }
}

TEST(SelfClosingMessageBox, BelongsToTheGivenOwner) {
  HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
  ASSERT_NE(owner, nullptr);
  for (HWND given : {owner, HWND{}}) {
    BoxWatcher watcher("提示信息", IDOK);
    EXPECT_EQ(ShowSelfClosingMessageBox(given, "卸载成功！", "提示信息", MB_OK, 10000), IDOK);
    EXPECT_EQ(watcher.Join().owner, given);
  }
  DestroyWindow(owner);
}

namespace {

// A box slow to come: the dialog's creation takes 1.5 s, as the first window of a process can on a
// loaded machine. Notes when the box is activated, which is when it shows.
DWORD slowBoxShownAt = 0;

LRESULT CALLBACK SlowBoxCreation(int code, WPARAM wParam, LPARAM lParam) {
  char name[16] = {};
  if ((code == HCBT_CREATEWND || code == HCBT_ACTIVATE) &&
      GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof(name)) > 0 && std::string(name) == "#32770") {
    if (code == HCBT_CREATEWND) Sleep(1500);
    if (code == HCBT_ACTIVATE && !slowBoxShownAt) slowBoxShownAt = GetTickCount();
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

// The time counts from when the box shows, not from the call: a box slow to come stays its time.
TEST(SelfClosingMessageBox, ABoxSlowToComeStaysItsWholeTime) {
  UniqueHook hook(SetWindowsHookExA(WH_CBT, SlowBoxCreation, nullptr, GetCurrentThreadId()));
  ASSERT_TRUE(hook);
  slowBoxShownAt = 0;
  EXPECT_EQ(ShowSelfClosingMessageBox(nullptr, "卸载成功！", "提示信息", MB_OK, 2000), kTimedBoxTimedOut);
  DWORD ended = GetTickCount();
  ASSERT_NE(slowBoxShownAt, 0u) << "the box was never activated";
  EXPECT_GE(ended - slowBoxShownAt, 1950u) << "the box went before its time was up";
}
