#include "foundation/timed_message_box.h"

#include <gtest/gtest.h>

#include <thread>

#include "foundation/text.h"
#include "tests/wait_until.h"

namespace {

std::string WindowText(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return Utf16ToAnsi(WideTextToBytes(text));
}

// A visible dialog window of this process with the given title, or 0 once the time is up (the
// first window of a process can take seconds to come on a loaded machine).
HWND FindOwnDialog(const std::string& title) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        HWND window = nullptr;
        while ((window = FindWindowExA(nullptr, window, "#32770", nullptr)) != nullptr) {
          DWORD process = 0;
          GetWindowThreadProcessId(window, &process);
          if (process == GetCurrentProcessId() && IsWindowVisible(window) && WindowText(window) == title) {
            found = window;
            return true;
          }
        }
        return false;
      });
  return found;
}

struct SeenBox {
  HWND owner = nullptr;
  std::string text;
};

// Watches for the box from another thread, as a user would, and presses a button unless 0.
class BoxWatcher {
 public:
  BoxWatcher(std::string title, int button)
      : thread_([this, title, button] {
          HWND box = FindOwnDialog(title);
          if (!box) return;
          seen_.owner = GetWindow(box, GW_OWNER);
          seen_.text = WindowText(GetDlgItem(box, 0xFFFF));
          if (button) PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        }) {}
  ~BoxWatcher() { Join(); }
  const SeenBox& Join() {
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  SeenBox seen_;
  std::thread thread_;
};

}  // namespace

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
    if (c.button) EXPECT_EQ(seen.text, "执行已完成！");
    if (!c.button) EXPECT_GE(elapsed, 950u) << "ended before its time";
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
