/*
 * Tests the timed message box and the helpers around it. It checks the settings filled in when
 * arguments are left out, a box that closes itself after its timeout, the result each button
 * gives, and which window owns the box. After each call a BoxWatcher, made with the box's title
 * and a button value, is joined, and the box and owner it reports are checked. It also checks the
 * window search by process, title part and class part, the double-byte-aware containment test, and
 * the window text readers, all on windows made by TestWindow.
 */
#include "controls/message_box_timed.h"

#include <gtest/gtest.h>

#include "controls/test_support.h"
#include "tests/dialog_watcher.h"

using namespace testing_support;

TEST(MessageBoxTimed, DefaultsAreTheReminderTitleAndFiveSeconds) {
  // With every argument left out, the owner is looked up among this process's windows; none exists
  // yet, so the owner is null.
  MessageBoxSettings settings = MessageBoxTimedDefaults(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(settings.title, "友情提醒");
  EXPECT_EQ(settings.type, static_cast<UINT>(MB_OK));
  EXPECT_EQ(settings.timeoutMs, 5000);
  EXPECT_EQ(settings.owner, nullptr);   // this process shows no window yet

  TestWindow window(MakeCanvas(100, 100, 200, 100, 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
  TestWindow hidden(MakeCanvas(100, 100, 200, 100, 0));
  // Once a visible window exists it becomes the default owner; the hidden window made alongside it
  // is passed over.
  EXPECT_EQ(MessageBoxTimedDefaults(std::nullopt, std::nullopt, std::nullopt, std::nullopt).owner, window.get());
  // An empty HWND given explicitly means no owner and is not replaced by a lookup, unlike
  // std::nullopt.
  MessageBoxSettings given = MessageBoxTimedDefaults(MB_YESNO, std::string("询问"), HWND{}, 300);
  EXPECT_EQ(given.title, "询问");
  EXPECT_EQ(given.type, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(given.timeoutMs, 300);
  EXPECT_EQ(given.owner, nullptr);
}

TEST(MessageBoxTimed, ClosesItselfWithTheTimeOutResult) {
  struct Case {
    UINT type;
  } cases[] = {{MB_OK}, {MB_YESNO | MB_ICONQUESTION}};
  for (const auto& c : cases) {
    // The watcher gets 0 rather than a button identifier, so the box has to end through its 300 ms
    // timeout.
    BoxWatcher watcher("友情提醒", 0);
    DWORD start = GetTickCount();
    EXPECT_EQ(MessageBoxTimed("执行已完成！", c.type, std::nullopt, HWND{}, 300), kMessageBoxTimedOut);
    DWORD elapsed = GetTickCount() - start;
    // The lower bound sits under 300 ms to allow for the coarse resolution of GetTickCount; the
    // upper bound stays far below the five-second default.
    EXPECT_GE(elapsed, 250u);
    EXPECT_LT(elapsed, 3000u);
    EXPECT_NE(watcher.Join().box, nullptr) << "the box was shown with the default title";
  }
}

// Win32 numbers the buttons IDOK 1, IDCANCEL 2, IDABORT 3, IDRETRY 4, IDIGNORE 5, IDYES 6, IDNO 7,
// IDTRYAGAIN 10 and IDCONTINUE 11, which gives the expected 0 to 6, 9 and 10.
TEST(MessageBoxTimed, EachButtonGivesTheSystemIdentifierLessOne) {
  struct Case {
    UINT type;
    int button;
    int expected;
  } cases[] = {
      {MB_OK, IDOK, 0},
      {MB_OKCANCEL, IDCANCEL, 1},
      {MB_ABORTRETRYIGNORE, IDABORT, 2},
      {MB_ABORTRETRYIGNORE, IDRETRY, 3},
      {MB_ABORTRETRYIGNORE, IDIGNORE, 4},
      {MB_YESNO, IDYES, 5},
      {MB_YESNO, IDNO, 6},
      {MB_CANCELTRYCONTINUE, IDTRYAGAIN, 9},
      {MB_CANCELTRYCONTINUE, IDCONTINUE, 10},
  };
  for (const auto& c : cases) {
    BoxWatcher presser("询问", c.button);
    // The ten-second timeout leaves the pressed button, not the timeout, to end the box.
    EXPECT_EQ(MessageBoxTimed("是否继续？", c.type, std::string("询问"), HWND{}, 10000), c.expected) << c.button;
    EXPECT_NE(presser.Join().box, nullptr);
  }
}

TEST(MessageBoxTimed, BelongsToThisProcesssWindowUnlessAnOwnerIsGiven) {
  TestWindow window(MakeCanvas(100, 100, 200, 100, 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
  TestWindow other(MakeCanvas(300, 100, 200, 100, 0));   // hidden: never found, only given
  // There are three owner choices: left out, the lookup finds the visible window; a window that is
  // given is used even though it is hidden; an empty HWND gives no owner.
  struct Case {
    std::optional<HWND> owner;
    HWND expected;
  } cases[] = {{std::nullopt, window.get()}, {other.get(), other.get()}, {HWND{}, nullptr}};
  for (const auto& c : cases) {
    BoxWatcher presser("友情提醒", IDOK);
    // With the type and title left out, MB_OK and the default title apply, so pressing IDOK
    // returns 0.
    EXPECT_EQ(MessageBoxTimed("提示", std::nullopt, std::nullopt, c.owner, 10000), 0);
    EXPECT_EQ(presser.Join().owner, c.expected);
  }
}

TEST(FindProcessTopWindow, MatchesClassAndTitleParts) {
  TestWindow window(MakeCanvas(100, 100, 200, 100, 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
  SetWindowTextA(window.get(), "青禾PDF转换器");
  TestWindow hidden(MakeCanvas(100, 100, 200, 100, 0));
  SetWindowTextA(hidden.get(), "隐藏窗口");
  DWORD self = GetCurrentProcessId();
  using Part = std::optional<std::string>;
  // Title and class parts are matched as contained text, the class with case; an empty title part
  // matches like a missing one; hidden windows count only when visibleOnly is false.
  struct Case {
    Part title, className;
    bool visibleOnly;
    HWND expected;
  } cases[] = {
      {std::nullopt, std::nullopt, true, window.get()},
      {Part("PDF"), std::nullopt, true, window.get()},
      {Part("转换"), Part("TestCanvas"), true, window.get()},
      {std::nullopt, Part("testcanvas"), true, nullptr},   // case matters
      {Part("转换"), Part("Dialog"), true, nullptr},
      {Part("隐藏"), std::nullopt, true, nullptr},
      {Part("隐藏"), std::nullopt, false, hidden.get()},
      {Part(""), std::nullopt, true, window.get()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindProcessTopWindow(self, c.title, c.className, 2000, c.visibleOnly), c.expected)
        << c.title.value_or("-") << " / " << c.className.value_or("-");
  }
  // With a wait of 0 ms nothing is found, even though the window exists.
  EXPECT_EQ(FindProcessTopWindow(self, std::nullopt, std::nullopt, 0), nullptr);   // no time at all
  EXPECT_EQ(FindProcessTopWindow(0xFFFFFFF0, std::nullopt, std::nullopt, 2000), nullptr);
}

// ContainsText936 steps through the text one code page 936 character at a time, so a match must
// start on a character boundary; an empty part is found in any text except the empty one.
TEST(FindProcessTopWindow, ContainmentStepsOverDoubleByteCharacters) {
  struct Case {
    std::string text, part;
    bool contained;
  } cases[] = {
      {"画布", "布", true},
      {"画布", "\xAD\xB2", false},   // the trail byte of 画 and the lead byte of 布
      {"a\x81\x5C" "b", "\\b", false},   // 0x5C as a trail byte is no backslash
      {"a\\b", "\\b", true},
      {"Dialog", "Dialog", true},
      {"dialog", "Dialog", false},
      {"", "", false},
      {"abc", "", true},
      {"", "a", false},
      {"ab", "abc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ContainsText936(c.text, c.part), c.contained) << c.text << " / " << c.part;
}

TEST(WindowTexts, TitleClassAndWideText) {
  TestWindow window(MakeCanvas(100, 100, 200, 100, 0));
  struct Case {
    std::string title;
    // wide holds the UTF-16 little-endian bytes that GetWindowTextWide returns, ending in a
    // two-byte zero; an empty title gives no bytes at all.
    ByteArray wide;
  } cases[] = {
      {"信息提示", {0xE1, 0x4F, 0x6F, 0x60, 0xD0, 0x63, 0x3A, 0x79, 0, 0}},
      {"A", {'A', 0, 0, 0}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SetWindowTextA(window.get(), c.title.c_str());
    EXPECT_EQ(GetWindowTitle(window.get()), c.title);
    EXPECT_EQ(GetWindowTextWide(window.get()), c.wide) << c.title;
  }
  // The class name comes back whole, while the search above matched only its part TestCanvas; a
  // null window gives an empty name.
  EXPECT_EQ(GetWindowClassName(window.get()), "QhTestCanvas");
  EXPECT_EQ(GetWindowClassName(nullptr), "");
}
