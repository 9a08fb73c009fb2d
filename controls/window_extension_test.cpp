/*
 * Tests the window extension on real windows from the test support, with the desktop window
 * manager and key injection replaced by recorders in the fixture. Each test applies the extension
 * to a canvas window and then sends messages directly or pumps events. The checks read the
 * recorded calls, the window properties and the messages the previous procedure saw. A helper
 * program provides another process's window, and the theme tests write the current user's registry
 * value and delete it at the end.
 */
#include "controls/window_extension.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "controls/test_support.h"
#include "foundation/handles.h"

using namespace testing_support;

namespace {

// Calls in the order they arrived: each attribute with its int value, each margin set, each key
// with its flags. It is global so plain function pointers can write to it.
struct DwmRecord {
  std::vector<std::pair<DWORD, int>> attributes;
  std::vector<MARGINS> margins;
  std::vector<std::pair<BYTE, DWORD>> keys;
};
DwmRecord record;

HRESULT WINAPI NoteAttribute(HWND, DWORD attribute, LPCVOID value, DWORD size) {
  int number = 0;
  // Only 4-byte values are read; any other size is recorded as 0.
  if (size == sizeof(number)) memcpy(&number, value, sizeof(number));
  record.attributes.push_back({attribute, number});
  return S_OK;
}

HRESULT WINAPI NoteMargins(HWND, const MARGINS* margins) {
  record.margins.push_back(*margins);
  return S_OK;
}

void WINAPI NoteKey(BYTE key, BYTE, DWORD flags, ULONG_PTR) { record.keys.push_back({key, flags}); }

// Every test watches the desktop window manager and the keyboard instead of calling them.
class WindowExtension : public ::testing::Test {
 protected:
  // Saves the real calls, installs the recorders and clears every record; TearDown puts the saved
  // calls back so later tests see the real functions.
  void SetUp() override {
    saved_ = WindowExtensionSystemCalls();
    WindowExtensionSystemCalls() = {NoteAttribute, NoteMargins, NoteKey};
    record = {};
    RecordedMessages().clear();
  }
  void TearDown() override { WindowExtensionSystemCalls() = saved_; }

 private:
  ExtensionSystemCalls saved_{};
};

// frameMode and resizable come first here although the struct orders its fields differently.
WindowExtensionConfig Config(int frameMode, int resizable, int corner = 0, int noMenu = 0, INT_PTR theme = 0,
                             HWND hover = nullptr) {
  return WindowExtensionConfig{frameMode, corner, noMenu, theme, resizable, hover};
}

RECT ScreenRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

SIZE ClientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return {client.right, client.bottom};
}

// Coordinates are cut to 16 bits, so -250 travels as 0xFF06 and the signed reading in
// ExtendedHitTest turns it back into -250.
LPARAM ScreenPoint(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

std::vector<bool> themeCalls;
void CALLBACK NoteTheme(bool dark) { themeCalls.push_back(dark); }

// nullopt deletes the value rather than writing one; the real current-user key is changed.
void SetLightTheme(std::optional<DWORD> value) {
  UniqueHkey key;
  RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                  nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr);
  if (value) {
    RegSetValueExA(key.get(), "AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*value),
                   sizeof(DWORD));
  } else {
    RegDeleteValueA(key.get(), "AppsUseLightTheme");
  }
}

// A window shown by a second program, closed again at the end of the test.
class ForeignWindow {
 public:
  // Starts the helper program from the test executable's folder with the title as argument, then
  // looks for its window by class and title every 20 ms for up to 5 s. If either step fails the
  // window stays null, which the test asserts against.
  explicit ForeignWindow(const std::string& title) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string program = path;
    program = program.substr(0, program.rfind('\\') + 1) + "foreign_window_testprog.exe";
    std::string command = "\"" + program + "\" " + title;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
      return;
    }
    process_.reset(info.hProcess);
    // Only the process handle is kept; the thread handle closes when this local goes out of scope.
    UniqueHandle thread(info.hThread);
    for (DWORD start = GetTickCount(); !window_ && GetTickCount() - start < 5000; Sleep(20)) {
      window_ = FindWindowA("QhForeignWindow", title.c_str());
    }
  }
  // Posts a close, waits up to 3 s for the process to end and terminates it otherwise.
  ~ForeignWindow() {
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    if (process_ && WaitForSingleObject(process_.get(), 3000) != WAIT_OBJECT_0) TerminateProcess(process_.get(), 1);
  }
  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;
  HWND window() const { return window_; }

 private:
  UniqueHandle process_;
  HWND window_ = nullptr;
};

}  // namespace

// Each case gives the expected style, outer size, visibility, corner value and frame margin for
// one configuration. For example, installer and resizable on a 300 x 200 client give a 316 x 208
// window whose client area stays 300 x 200, and corner value 2.
TEST_F(WindowExtension, StyleSizeAndCornersForEachConfiguration) {
  struct Case {
    WindowExtensionConfig config;
    ExtensionVariant variant;
    LONG style;
    SIZE outer;
    bool visible;
    int corner;
    int margin;
  } cases[] = {
      {Config(0, 0), ExtensionVariant::Standard, 0x00CA0000, {300, 200}, false, 0, 1},
      {Config(1, 0), ExtensionVariant::Standard, 0x16CA0000, {300, 200}, true, 0, 1},
      {Config(0, 1), ExtensionVariant::Standard, 0x00CF0000, {301, 201}, false, 0, 0},
      {Config(1, 1), ExtensionVariant::Standard, 0x14CF0000, {301, 201}, true, 0, 0},
      {Config(0, 0, 2), ExtensionVariant::Standard, 0x00CA0000, {300, 200}, false, 2, 1},
      {Config(0, 0, 3), ExtensionVariant::Standard, 0x00CA0000, {300, 200}, false, 3, 1},
      {Config(0, 0), ExtensionVariant::Installer, 0x00CA0000, {300, 200}, false, 2, 1},
      {Config(0, 0, 1), ExtensionVariant::Installer, 0x00CA0000, {300, 200}, false, 3, 1},
      {Config(0, 1), ExtensionVariant::Installer, 0x00CF0000, {316, 208}, false, 2, 0},
  };
  for (const auto& c : cases) {
    // Reset for every case, because the fixture clears the record only once per test.
    record = {};
    TestWindow window(MakeCanvas(100, 120, 300, 200, RGB(1, 2, 3)));
    RECT before = ScreenRect(window.get());
    ASSERT_EQ(ApplyWindowExtension(window.get(), c.config, {c.variant, std::nullopt}), 1);
    std::string label = "frame " + std::to_string(c.config.frameMode) + " resizable " +
                        std::to_string(c.config.resizable) + " variant " + std::to_string(int(c.variant));
    // Top-level windows always clip their siblings; the system adds the bit where it was not asked for.
    EXPECT_EQ(GetWindowLongA(window.get(), GWL_STYLE) & ~WS_CLIPSIBLINGS, c.style & ~WS_CLIPSIBLINGS) << label;
    EXPECT_EQ(IsWindowVisible(window.get()) != FALSE, c.visible) << label;
    RECT after = ScreenRect(window.get());
    EXPECT_EQ(after.left, before.left) << label;
    EXPECT_EQ(after.top, before.top) << label;
    EXPECT_EQ(after.right - after.left, c.outer.cx) << label;
    EXPECT_EQ(after.bottom - after.top, c.outer.cy) << label;
    EXPECT_EQ(ClientSize(window.get()).cx, 300) << label;
    EXPECT_EQ(ClientSize(window.get()).cy, 200) << label;
    // Each apply sends exactly one attribute, the corner preference.
    ASSERT_EQ(record.attributes.size(), 1u) << label;
    EXPECT_EQ(record.attributes[0].first, 33u) << label;
    EXPECT_EQ(record.attributes[0].second, c.corner) << label;
    // WM_SIZE comes only when the client size changes, which the extension itself avoids.
    SetWindowPos(window.get(), nullptr, 0, 0, 350, 250, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_FALSE(record.margins.empty()) << label;
    const MARGINS& m = record.margins.back();
    EXPECT_EQ(m.cxLeftWidth, c.margin) << label;
    EXPECT_EQ(m.cxRightWidth, c.margin) << label;
    EXPECT_EQ(m.cyTopHeight, c.margin) << label;
    EXPECT_EQ(m.cyBottomHeight, c.margin) << label;
  }
}

TEST_F(WindowExtension, RecordsItsStateInWindowProperties) {
  TestWindow window(MakeCanvas(100, 100, 200, 100, RGB(1, 2, 3)));
  // Resizable is 1, the menu is off, and a theme value of 5 is stored even though values up to 10
  // are never called.
  ASSERT_EQ(ApplyWindowExtension(window.get(), Config(0, 1, 0, 1, 5)), 1);
  EXPECT_EQ(GetPropA(window.get(), "ZQ_WinEx_Enable"), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(GetPropA(window.get(), "ZQ_WinEx_DefProc"), reinterpret_cast<HANDLE>(CanvasProc));
  EXPECT_EQ(GetPropA(window.get(), "ZQ_WinEx_Resizable"), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(GetPropA(window.get(), "ZQ_WinEx_menu"), reinterpret_cast<HANDLE>(0));
  EXPECT_EQ(GetPropA(window.get(), "ZQ_WindowTheme"), reinterpret_cast<HANDLE>(5));
  EXPECT_EQ(GetWindowLongPtrA(window.get(), GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(ExtendedWindowProc));

  TestWindow gone(MakeCanvas(0, 0, 10, 10, 0));
  HWND stale = gone.get();
  DestroyWindow(stale);
  // The handle of a destroyed window fails the rectangle probe, so nothing is applied.
  EXPECT_EQ(ApplyWindowExtension(stale, Config(0, 0)), 0);
  EXPECT_EQ(ApplyWindowExtension(nullptr, Config(0, 0)), 0);
}

TEST_F(WindowExtension, TakesTheRuntimesClientSize) {
  TestWindow window(MakeCanvas(100, 100, 200, 100, RGB(1, 2, 3)));
  // A fixed window takes the runtime's 420 x 260 exactly, without any growth.
  ASSERT_EQ(ApplyWindowExtension(window.get(), Config(0, 0), {ExtensionVariant::Standard, SIZE{420, 260}}), 1);
  RECT rect = ScreenRect(window.get());
  EXPECT_EQ(rect.right - rect.left, 420);
  EXPECT_EQ(rect.bottom - rect.top, 260);
}

TEST_F(WindowExtension, InstallerResizableWindowInsetsItsClientArea) {
  TestWindow window(MakeCanvas(50, 60, 600, 400, RGB(1, 2, 3)));
  ASSERT_EQ(ApplyWindowExtension(window.get(), Config(0, 1), {ExtensionVariant::Installer, std::nullopt}), 1);
  RECT outer = ScreenRect(window.get());
  // 600 x 400 grows to 616 x 408, and the client origin sits 8 pixels right of the window's left
  // edge and level with its top.
  EXPECT_EQ(outer.right - outer.left, 616);
  EXPECT_EQ(outer.bottom - outer.top, 408);
  POINT origin{0, 0};
  ClientToScreen(window.get(), &origin);
  EXPECT_EQ(origin.x - outer.left, 8);
  EXPECT_EQ(origin.y - outer.top, 0);
  EXPECT_EQ(ClientSize(window.get()).cx, 600);
  EXPECT_EQ(ClientSize(window.get()).cy, 400);
}

TEST_F(WindowExtension, FoldsTheFrameIntoTheClientArea) {
  struct Case {
    bool resizable;
    ExtensionVariant variant;
    RECT client;
  } cases[] = {
      {false, ExtensionVariant::Standard, {10, 20, 310, 220}},
      {true, ExtensionVariant::Standard, {10, 20, 309, 219}},
      {false, ExtensionVariant::Installer, {10, 20, 310, 220}},
      {true, ExtensionVariant::Installer, {18, 20, 302, 212}},
  };
  for (const auto& c : cases) {
    TestWindow window(MakeCanvas(10, 20, 100, 100, 0));
    ApplyWindowExtension(window.get(), Config(0, c.resizable ? 1 : 0), {c.variant, std::nullopt});
    WINDOWPOS position{};
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = {10, 20, 310, 220};
    // The second and third rectangles and lppos hold marker values: rgrc[1] must come back as the
    // proposed rectangle, and rgrc[2] and lppos must be untouched.
    params.rgrc[1] = {1, 2, 3, 4};
    params.rgrc[2] = {5, 6, 7, 8};
    params.lppos = &position;
    EXPECT_EQ(SendMessageA(window.get(), WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params)), 0);
    EXPECT_TRUE(EqualRect(&params.rgrc[0], &c.client)) << c.resizable << " " << int(c.variant);
    RECT proposed{10, 20, 310, 220}, third{5, 6, 7, 8};
    EXPECT_TRUE(EqualRect(&params.rgrc[1], &proposed));
    EXPECT_TRUE(EqualRect(&params.rgrc[2], &third));
    EXPECT_EQ(params.lppos, &position);
  }
}

TEST_F(WindowExtension, HitTestDragsSizesAndHandlesNegativeCoordinates) {
  struct Case {
    int left, top;   // where the window sits on the screen
    bool resizable;
    int x, y;        // offset from the window's top-left corner
    LRESULT expected;
  } cases[] = {
      {100, 100, true, 150, 0, HTCAPTION},
      {100, 100, true, 150, 1, HTTOP},
      {100, 100, true, 150, 2, HTCAPTION},
      {100, 100, true, 150, 100, HTCAPTION},
      {100, 100, true, 300, 100, HTRIGHT},
      {100, 100, true, 150, 200, HTBOTTOM},
      {100, 100, true, 300, 200, HTBOTTOMRIGHT},
      {100, 100, true, -20, -20, HTNOWHERE},
      {100, 100, false, 150, 1, HTCAPTION},
      {100, 100, false, 299, 199, HTCAPTION},
      {-400, -300, true, 150, 1, HTTOP},
      {-400, -300, true, 150, 0, HTCAPTION},
      {-400, -300, true, 150, 50, HTCAPTION},
      {-400, -300, false, 150, 1, HTCAPTION},
  };
  for (const auto& c : cases) {
    TestWindow window(MakeCanvas(c.left, c.top, 300, 200, 0));
    ApplyWindowExtension(window.get(), Config(0, c.resizable ? 1 : 0));
    RECT outer = ScreenRect(window.get());
    ASSERT_EQ(outer.left, c.left);
    LRESULT hit = SendMessageA(window.get(), WM_NCHITTEST, 0, ScreenPoint(outer.left + c.x, outer.top + c.y));
    EXPECT_EQ(hit, c.expected) << "window at " << c.left << "," << c.top << " point " << c.x << "," << c.y
                               << (c.resizable ? " resizable" : " fixed");
  }
}

TEST_F(WindowExtension, HitTestKeepsPreviousNowhereAndBorders) {
  TestWindow window(MakeCanvas(100, 100, 300, 200, 0));
  ApplyWindowExtension(window.get(), Config(0, 0));
  struct Case {
    LRESULT previous, expected;
  } cases[] = {{HTNOWHERE, HTNOWHERE}, {HTLEFT, HTLEFT},         {HTBOTTOMRIGHT, HTBOTTOMRIGHT},
               {HTCLIENT, HTCAPTION},  {HTSYSMENU, HTCAPTION},   {HTCAPTION, HTCAPTION},
               {HTBORDER, HTCAPTION},  {HTMINBUTTON, HTCAPTION}};
  for (const auto& c : cases) {
    // ExtendedHitTest is called directly with a fixed window, so only the previous answer decides
    // the result.
    EXPECT_EQ(ExtendedHitTest(window.get(), c.previous, ScreenPoint(150, 150)), c.expected) << c.previous;
  }
}

TEST_F(WindowExtension, FrameCommandsOfTheSystemMenu) {
  struct Case {
    WPARAM command;
    UINT posted;   // message the previous procedure sees afterwards, 0 for none
  } cases[] = {{SC_MAXIMIZE, WM_SYSCOMMAND}, {SC_RESTORE, WM_SYSCOMMAND}, {SC_MOVE, WM_SYSCOMMAND},
               {SC_SIZE, WM_SYSCOMMAND},     {SC_CLOSE, WM_CLOSE},         {0x1234, 0}};
  for (const auto& c : cases) {
    TestWindow window(MakeCanvas(100, 100, 300, 200, 0));
    ApplyWindowExtension(window.get(), Config(0, 0));
    // Messages from the setup are pumped and cleared first, and a second pump lets the posted
    // commands arrive before they are checked.
    PumpFor(20);
    RecordedMessages().clear();
    SendMessageA(window.get(), WM_COMMAND, c.command, 0);
    PumpFor(30);
    EXPECT_TRUE(WasRecorded(WM_COMMAND, c.command)) << std::hex << c.command;
    EXPECT_EQ(WasRecorded(WM_SYSCOMMAND, c.command), c.posted == WM_SYSCOMMAND) << std::hex << c.command;
    EXPECT_EQ(WasRecorded(WM_CLOSE), c.posted == WM_CLOSE) << std::hex << c.command;
  }
  TestWindow window(MakeCanvas(100, 100, 300, 200, 0));
  ApplyWindowExtension(window.get(), Config(0, 0));
  ShowWindow(window.get(), SW_SHOW);
  // Minimizing runs at once through CloseWindow and leaves the shown window iconic.
  SendMessageA(window.get(), WM_COMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(window.get()));
}

TEST_F(WindowExtension, PaintingAndErasing) {
  TestWindow window(MakeCanvas(100, 100, 300, 200, 0));
  ApplyWindowExtension(window.get(), Config(0, 0));
  ShowWindow(window.get(), SW_SHOW);
  PumpFor(20);
  RecordedMessages().clear();
  WindowDC dc(window.get());
  // Erasing returns 1 without reaching the previous procedure.
  EXPECT_EQ(SendMessageA(window.get(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.get()), 0), 1);
  EXPECT_FALSE(WasRecorded(WM_ERASEBKGND));
  InvalidateRect(window.get(), nullptr, FALSE);
  UpdateWindow(window.get());
  EXPECT_TRUE(WasRecorded(WM_PAINT));
  SendMessageA(window.get(), WM_NCPAINT, 1, 0);
  EXPECT_FALSE(WasRecorded(WM_NCPAINT)) << "the frame is painted by the system's own procedure";
  RECT update{};
  // After the update no invalid region is left.
  EXPECT_FALSE(GetUpdateRect(window.get(), &update, FALSE));
}

TEST_F(WindowExtension, RightClickOnTheBackgroundOpensTheSystemMenu) {
  for (int noMenu : {0, 1}) {
    TestWindow window(MakeCanvas(100, 100, 300, 200, 0));
    ApplyWindowExtension(window.get(), Config(0, 0, 0, noMenu));
    ShowWindow(window.get(), SW_SHOW);
    PumpFor(20);
    RecordedMessages().clear();
    // The menu runs its own loop; a helper closes it without choosing anything (Wine adds an
    // "About Wine" item that would open a modal box).
    std::atomic<bool> returned{false};
    // TrackPopupMenu blocks the sending thread, so a helper thread calls EndMenu every 100 ms
    // until SendMessageA returns.
    std::thread closer([&returned] {
      while (!returned) {
        Sleep(100);
        EndMenu();
      }
    });
    SendMessageA(window.get(), WM_NCRBUTTONUP, HTCAPTION, ScreenPoint(150, 110));
    returned = true;
    closer.join();
    // With the menu switched off there is no menu loop and no caption click pair, but the
    // right-button release is still forwarded.
    EXPECT_EQ(WasRecorded(WM_ENTERMENULOOP), noMenu == 0) << noMenu;
    EXPECT_EQ(WasRecorded(WM_NCLBUTTONDOWN, HTCAPTION), noMenu == 0) << noMenu;
    EXPECT_EQ(WasRecorded(WM_NCLBUTTONUP, HTCAPTION), noMenu == 0) << noMenu;
    EXPECT_TRUE(WasRecorded(WM_NCRBUTTONUP, HTCAPTION)) << noMenu;
  }
}

TEST_F(WindowExtension, ThemeChangesFollowTheRegistry) {
  themeCalls.clear();
  TestWindow window(MakeCanvas(100, 100, 300, 200, 0));
  SetLightTheme(1);
  ApplyWindowExtension(window.get(), Config(0, 0, 0, 0, reinterpret_cast<INT_PTR>(NoteTheme)));
  // Setup reports the current state once: a light value of 1 means not dark.
  EXPECT_EQ(themeCalls, std::vector<bool>{false});

  struct Case {
    std::optional<DWORD> light;
    const char* area;
    std::vector<bool> calls;
  } cases[] = {
      {0, "ImmersiveColorSet", {true}},
      {1, "ImmersiveColorSet", {false}},
      {std::nullopt, "ImmersiveColorSet", {true}},   // a missing value counts as dark
      {0, "Policy", {}},
      {0, nullptr, {}},
  };
  for (const auto& c : cases) {
    SetLightTheme(c.light);
    themeCalls.clear();
    SendMessageA(window.get(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(c.area));
    EXPECT_EQ(themeCalls, c.calls) << (c.area ? c.area : "(null)");
    EXPECT_EQ(IsDarkAppTheme(), !c.light || *c.light == 0);
  }

  TestWindow quiet(MakeCanvas(100, 100, 300, 200, 0));
  // A callback value of 10 counts as none, so no call is made, yet the message still reaches the
  // previous procedure.
  ApplyWindowExtension(quiet.get(), Config(0, 0, 0, 0, 10));
  SendMessageA(quiet.get(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("ImmersiveColorSet"));
  EXPECT_TRUE(WasRecorded(WM_SETTINGCHANGE));
  // The value is deleted rather than restored to what it was before.
  SetLightTheme(std::nullopt);
}

TEST_F(WindowExtension, OwnForegroundWindowOnly) {
  TestWindow front(MakeCanvas(100, 100, 200, 100, 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
  SetForegroundWindow(front.get());
  PumpFor(30);
  TestWindow back(MakeCanvas(100, 300, 200, 100, 0));
  EXPECT_TRUE(IsOwnForegroundWindow(front.get()));
  EXPECT_FALSE(IsOwnForegroundWindow(back.get()));
  EXPECT_FALSE(IsOwnForegroundWindow(nullptr));
  // The desktop window is not the foreground window here, so it fails the first check.
  EXPECT_FALSE(IsOwnForegroundWindow(GetDesktopWindow()));
}

TEST_F(WindowExtension, HoverControlSendsTheSnapShortcutAfterResting) {
  TestWindow window(MakeCanvas(200, 200, 300, 200, 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
  HWND button = CreateWindowExA(0, "Button", "悬停", WS_CHILD | WS_VISIBLE, 20, 20, 80, 30, window.get(), nullptr,
                                nullptr, nullptr);
  ASSERT_EQ(ApplyWindowExtension(window.get(), Config(1, 0, 0, 0, 0, button)), 1);
  EXPECT_EQ(GetWindowLongPtrA(button, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(HoverControlProc));
  EXPECT_NE(GetPropA(button, "ZQ_WinEx_hookid"), nullptr);
  PumpFor(30);
  POINT inside{40, 35}, outside{250, 150};
  ClientToScreen(window.get(), &inside);
  ClientToScreen(window.get(), &outside);
  // The pointer's own motion events arrive a little later and reach the control too; let them
  // pass before the move the test sends itself.
  // Under load they can come so late that they carry the pointer back: wait until it stays put.
  auto moveTo = [button](POINT p) {
    SetCursorPos(p.x, p.y);
    DWORD start = GetTickCount(), settled = GetTickCount();
    while (GetTickCount() - settled < 200 && GetTickCount() - start < 3000) {
      PumpFor(20);
      POINT now{};
      GetCursorPos(&now);
      if (now.x != p.x || now.y != p.y) {
        SetCursorPos(p.x, p.y);
        settled = GetTickCount();
      }
    }
    SendMessageA(button, WM_MOUSEMOVE, 0, 0);
  };

  moveTo(inside);
  EXPECT_EQ(GetPropA(button, "ZQ_WinEx_isMove"), reinterpret_cast<HANDLE>(1));
  EXPECT_NE(GetPropA(button, "ZQ_WinEx_timeid"), nullptr);
  moveTo(outside);
  EXPECT_EQ(GetPropA(button, "ZQ_WinEx_isMove"), reinterpret_cast<HANDLE>(0));
  PumpFor(800);
  // Leaving before the 600 ms delay kills the timer, so nothing is pressed even after 800 ms.
  EXPECT_TRUE(record.keys.empty()) << "the timer of a control the mouse left is gone";

  moveTo(inside);
  PumpFor(1000);
  std::vector<std::pair<BYTE, DWORD>> expected = {{VK_LWIN, 0}, {'Z', 0}, {VK_LWIN, KEYEVENTF_KEYUP},
                                                  {'Z', KEYEVENTF_KEYUP}, {VK_MENU, 0}, {VK_MENU, KEYEVENTF_KEYUP}};
  // Resting for 1000 ms fires the timer once: Win and Z down and up, then Alt down and up.
  EXPECT_EQ(record.keys, expected);
  EXPECT_EQ(GetForegroundWindow(), window.get());
  // Moving out resets the hover state and releases the capture for the end of the test.
  moveTo(outside);
}

TEST_F(WindowExtension, HoverTimerPressesNothingForAnotherProcesssWindow) {
  std::string title = "qh-foreign-" + std::to_string(GetCurrentProcessId());
  ForeignWindow foreign(title);
  ASSERT_NE(foreign.window(), nullptr);
  // Our control inside the other program's window: its root owner belongs to that program.
  TestWindow button(CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, foreign.window(),
                                    nullptr, nullptr, nullptr));
  ASSERT_NE(button.get(), nullptr);
  // Called directly with timer id 7: the root owner belongs to the helper program, so neither key
  // group is sent.
  HoverTimerProc(button.get(), WM_TIMER, 7, 0);
  EXPECT_TRUE(record.keys.empty());
}
