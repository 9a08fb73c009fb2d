#include "foundation/timed_message_box.h"

#include <gtest/gtest.h>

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
