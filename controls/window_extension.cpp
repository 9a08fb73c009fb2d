/*
 * Subclasses a top-level window by swapping its window procedure for ExtendedWindowProc and
 * keeping the old procedure and the configuration in named window properties, which every later
 * message reads back. ApplyWindowExtension writes those properties, sets the style, sends a corner
 * preference to the desktop window manager and resizes the window so its frame is folded into the
 * client area. ExtendedWindowProc then handles non-client sizing, hit testing, painting,
 * right-clicks, frame commands and theme changes, passing most messages on to the saved procedure.
 * A second subclass on an optional hover control starts a timer on entry, and its callback brings
 * the root window forward and injects the snap-layout shortcut through replaceable system calls.
 */
#include "controls/window_extension.h"

#include <dwmapi.h>
#include <windowsx.h>

#include <cstring>

#include "foundation/files.h"
#include "foundation/handles.h"

namespace {

// The tests read these properties back by the same literal strings, so renaming one breaks them as
// well as the procedures here.
const char kEnable[] = "ZQ_WinEx_Enable";
const char kDefProc[] = "ZQ_WinEx_DefProc";
const char kResizable[] = "ZQ_WinEx_Resizable";
const char kMenu[] = "ZQ_WinEx_menu";
const char kTheme[] = "ZQ_WindowTheme";
const char kVariant[] = "ZQ_WinEx_Variant";
const char kHookId[] = "ZQ_WinEx_hookid";
const char kTimeId[] = "ZQ_WinEx_timeid";
const char kIsMove[] = "ZQ_WinEx_isMove";

// Attribute number handed to setWindowAttribute for the corner preference; the tests expect
// exactly this value.
const DWORD kCornerPreferenceAttribute = 33;
// Delay before the shortcut fires; the tests wait 800 ms and 1000 ms on the assumption that it
// stays below both.
const UINT kHoverDelayMs = 600;
const UINT_PTR kHoverTimerId = 1;

#ifndef _WIN64
static_assert(sizeof(WindowExtensionConfig) == 24, "six 32-bit fields");
static_assert(sizeof(NCCALCSIZE_PARAMS) == 52, "three rectangles and the position pointer");
#endif

// Adapter giving keybd_event the WINAPI signature stored in ExtensionSystemCalls, so tests can
// swap in a recorder.
void WINAPI PressKey(BYTE key, BYTE scan, DWORD flags, ULONG_PTR extra) { keybd_event(key, scan, flags, extra); }

// A property that was never set reads as 0, so an unset variant counts as Standard and an unset
// timer id falls back to kHoverTimerId.
INT_PTR Property(HWND window, const char* name) { return reinterpret_cast<INT_PTR>(GetPropA(window, name)); }

void SetProperty(HWND window, const char* name, INT_PTR value) {
  SetPropA(window, name, reinterpret_cast<HANDLE>(value));
}

// Only the exact value 1 counts as resizable.
bool IsResizable(HWND window) { return Property(window, kResizable) == 1; }

ExtensionVariant VariantOf(HWND window) { return static_cast<ExtensionVariant>(Property(window, kVariant)); }

// Values up to 10 stand for no callback; anything larger is called with the current dark state
// read from the registry.
void NotifyTheme(INT_PTR callback) {
  if (callback > 10) reinterpret_cast<ThemeCallback>(callback)(IsDarkAppTheme());
}

// Without a saved procedure the message goes to DefWindowProcA, so the window still behaves if the
// property is absent.
LRESULT CallPrevious(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropA(window, kDefProc));
  return previous ? CallWindowProcA(previous, window, message, wParam, lParam)
                  : DefWindowProcA(window, message, wParam, lParam);
}

// Fixed windows extend the frame by 1 pixel on each side and resizable ones by 0; this runs on
// every WM_SIZE.
void ExtendFrameForSize(HWND window) {
  int margin = IsResizable(window) ? 0 : 1;
  MARGINS margins{margin, margin, margin, margin};
  WindowExtensionSystemCalls().extendFrameIntoClientArea(window, &margins);
}

// With wParam TRUE, rgrc[0] holds the proposed window rectangle; returning it almost unchanged as
// the client rectangle hides the frame. Example: installer and resizable turn {10,20,310,220} into
// {18,20,302,212}. rgrc[1] receives the proposed rectangle; rgrc[2] and lppos are left as they
// came.
void FoldFrameIntoClient(HWND window, LPARAM lParam) {
  auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
  RECT proposed = params->rgrc[0];
  params->rgrc[0] = ClientRectForFrame(proposed, IsResizable(window), VariantOf(window));
  params->rgrc[1] = proposed;
  InvalidateRect(window, nullptr, FALSE);
}

// The cursor is read before forwarding, and the previous procedure sees a caption click (down then
// up) before the menu opens; the tests check both reach it. TrackPopupMenu blocks until the menu
// closes, and a chosen item comes back as WM_COMMAND, which RunFrameCommand acts on.
void ShowSystemMenu(HWND window, WPARAM wParam, LPARAM lParam) {
  POINT cursor{};
  GetCursorPos(&cursor);
  CallPrevious(window, WM_NCLBUTTONDOWN, wParam, lParam);
  CallPrevious(window, WM_NCLBUTTONUP, wParam, lParam);
  TrackPopupMenu(GetSystemMenu(window, FALSE), TPM_RIGHTBUTTON | TPM_VERPOSANIMATION, cursor.x, cursor.y, 0, window,
                 nullptr);
}

// CloseWindow minimizes rather than destroys. Maximize, restore, move and size are reposted as
// WM_SYSCOMMAND and close as WM_CLOSE, so they run after the current message returns; any other
// command is ignored here and only forwarded.
void RunFrameCommand(HWND window, WPARAM command) {
  switch (command) {
    case SC_MINIMIZE:
      CloseWindow(window);
      break;
    case SC_MAXIMIZE:
    case SC_RESTORE:
    case SC_MOVE:
    case SC_SIZE:
      PostMessageA(window, WM_SYSCOMMAND, command, 0);
      break;
    case SC_CLOSE:
      PostMessageW(window, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

// The procedure was installed through the ANSI call, so the section name arrives as a narrow
// string; a null lParam or any section other than ImmersiveColorSet triggers no callback.
void OnSettingChange(HWND window, LPARAM lParam) {
  const char* area = reinterpret_cast<const char*>(lParam);
  if (area && strcmp(area, "ImmersiveColorSet") == 0) NotifyTheme(Property(window, kTheme));
}

// The base is the runtime's client size if one was given, otherwise the current client size.
// Resizable windows grow by 1 x 1, or by 16 x 8 for the installer, which is exactly what
// ClientRectForFrame later trims: a 300 x 200 client becomes a 316 x 208 installer window.
SIZE ExtendedSize(HWND window, const WindowExtensionConfig& config, const ExtensionOptions& options) {
  SIZE size{};
  if (options.runtimeClientSize) {
    size = *options.runtimeClientSize;
  } else {
    RECT client{};
    GetClientRect(window, &client);
    size = {client.right, client.bottom};
  }
  if (config.resizable) {
    bool installer = options.variant == ExtensionVariant::Installer;
    size.cx += installer ? 16 : 1;
    size.cy += installer ? 8 : 1;
  }
  return size;
}

// Waits while letting window events run, as the hover shortcut needs its window to react between keys.
void WaitWithEvents(DWORD milliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    PumpMessages();
    // Unsigned subtraction keeps the elapsed time correct when the tick count wraps; the wait
    // returns early on input so the pump runs again.
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= milliseconds) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
  }
}

// Each row is a key and its flags, sent in order through the replaceable keyEvent so tests record
// them instead of typing.
template <size_t N>
void PressKeys(const BYTE (&keys)[N][2]) {
  for (const auto& key : keys) WindowExtensionSystemCalls().keyEvent(key[0], 0, key[1], 0);
}

// The hover state is stored first, so the next mouse move compares against it. Entering stores the
// id SetTimer returns; leaving kills that id and releases the capture HoverControlProc took.
void OnHoverChange(HWND control, bool over) {
  SetProperty(control, kIsMove, over ? 1 : 0);
  auto timerId = static_cast<UINT_PTR>(Property(control, kTimeId));
  // A window timer made with identifier 0 is answered with another number under Wine, which then
  // kills nothing: the shortcut would still be pressed after the mouse left. Start from 1.
  if (!timerId) timerId = kHoverTimerId;
  if (over) {
    SetProperty(control, kTimeId, static_cast<INT_PTR>(SetTimer(control, timerId, kHoverDelayMs, HoverTimerProc)));
  } else {
    KillTimer(control, timerId);
    ReleaseCapture();
  }
}

}  // namespace

// Built once with the real functions and returned by reference, so an assignment through it
// changes every later call until it is assigned back.
ExtensionSystemCalls& WindowExtensionSystemCalls() {
  static ExtensionSystemCalls calls{DwmSetWindowAttribute, DwmExtendFrameIntoClientArea, PressKey};
  return calls;
}

// Picks one of four fixed style words by resizable and frameMode; the tests expect each of them
// exactly, apart from the clip-siblings bit the system adds.
LONG ExtendedStyle(const WindowExtensionConfig& config) {
  if (config.resizable) return config.frameMode ? 0x14CF0000 : 0x00CF0000;
  return config.frameMode ? 0x16CA0000 : 0x00CA0000;
}

// The installer maps zero to 2 and any nonzero value to 3; the standard variant passes the
// configured value through unchanged.
int CornerPreferenceFor(const WindowExtensionConfig& config, ExtensionVariant variant) {
  if (variant == ExtensionVariant::Installer) return config.cornerPreference ? 3 : 2;
  return config.cornerPreference;
}

// Fixed windows keep the whole proposed rectangle as their client area. Resizable standard windows
// lose 1 pixel at the right and bottom, for example {10,20,310,220} becomes {10,20,309,219}; the
// installer loses 8 at the left, right and bottom, and the top is never moved.
RECT ClientRectForFrame(const RECT& proposed, bool resizable, ExtensionVariant variant) {
  RECT client = proposed;
  if (!resizable) return client;
  if (variant == ExtensionVariant::Installer) {
    client.left += 8;
    client.right -= 8;
    client.bottom -= 8;
  } else {
    client.right -= 1;
    client.bottom -= 1;
  }
  return client;
}

// Nowhere and the sizing borders from the previous procedure are kept; everything else becomes
// caption, so the whole client area drags the window. In a resizable window only client row 1
// becomes HTTOP: at offsets 0 and 2 from the top the answer is still caption.
LRESULT ExtendedHitTest(HWND window, LRESULT previous, LPARAM lParam) {
  if (previous == HTNOWHERE || (previous >= HTSIZEFIRST && previous <= HTSIZELAST)) return previous;
  if (!IsResizable(window)) return HTCAPTION;
  // Screen coordinates are signed: a monitor left of or above the primary one gives negative values.
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(window, &point);
  return point.y == 1 ? HTTOP : HTCAPTION;
}

// True only for a non-null window that is the foreground window and belongs to this process.
bool IsOwnForegroundWindow(HWND window) {
  HWND foreground = GetForegroundWindow();
  if (!window || foreground != window) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  return process == GetCurrentProcessId();
}

// Returns 1 on success and 0 for a null or destroyed window, whose GetWindowRect probe fails, for
// a window without a procedure, or when the procedure swap fails. The properties are written
// before those last two checks, so they exist before the first message reaches ExtendedWindowProc.
int ApplyWindowExtension(HWND window, const WindowExtensionConfig& config, const ExtensionOptions& options) {
  RECT probe{};
  if (!window || !GetWindowRect(window, &probe)) return 0;
  LONG_PTR previous = GetWindowLongPtrA(window, GWLP_WNDPROC);
  SetProperty(window, kEnable, 1);
  SetProperty(window, kDefProc, previous);
  SetProperty(window, kResizable, config.resizable ? 1 : 0);
  SetProperty(window, kMenu, config.noSystemMenu ? 0 : 1);
  SetProperty(window, kTheme, config.themeCallback);
  SetProperty(window, kVariant, static_cast<INT_PTR>(options.variant));
  if (!previous) return 0;
  if (!SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ExtendedWindowProc))) return 0;

  SetWindowTheme(window, L"LightMode_Explorer", nullptr);
  InvalidateRect(window, nullptr, TRUE);
  // The style is replaced outright, and for a fixed window outside frame mode the maximize box is
  // removed afterwards.
  SetWindowLongA(window, GWL_STYLE, ExtendedStyle(config));
  if (!config.resizable && !config.frameMode) {
    SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) & ~WS_MAXIMIZEBOX);
  }
  // The size is computed after the style change; the window keeps its place, and only its width
  // and height change.
  SIZE size = ExtendedSize(window, config, options);
  RECT place{};
  GetWindowRect(window, &place);
  int corner = CornerPreferenceFor(config, options.variant);
  WindowExtensionSystemCalls().setWindowAttribute(window, kCornerPreferenceAttribute, &corner, sizeof(corner));
  // In frame mode the window is first placed one pixel higher and one pixel wider, then moved
  // back, so it goes through two size changes; otherwise only the final move runs.
  if (config.frameMode) MoveWindow(window, place.left, place.top - 1, size.cx + 1, size.cy, TRUE);
  MoveWindow(window, place.left, place.top, size.cx, size.cy, TRUE);
  SetForegroundWindow(window);
  // The theme callback is told the current state once at setup, and again after that only on
  // ImmersiveColorSet setting changes.
  NotifyTheme(config.themeCallback);
  WatchHoverControl(config.hoverControl);
  return 1;
}

// Dark when AppsUseLightTheme is 0, and also when the key or value cannot be read or the value is
// not a REG_DWORD; the handle closes itself when key goes out of scope.
bool IsDarkAppTheme() {
  UniqueHkey key;
  DWORD value = 0;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                    KEY_QUERY_VALUE, key.put()) == ERROR_SUCCESS) {
    DWORD type = 0, size = sizeof(value);
    if (RegQueryValueExA(key.get(), "AppsUseLightTheme", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD) {
      value = 0;
    }
  }
  return value == 0;
}

void WatchHoverControl(HWND control) {
  // Subclassing a control twice would make its procedure call itself.
  if (!control || GetPropA(control, kHookId)) return;
  // The replaced procedure is stored under kHookId, where HoverControlProc finds it for
  // forwarding.
  LONG_PTR previous = SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HoverControlProc));
  SetProperty(control, kHookId, previous);
}

LRESULT CALLBACK ExtendedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      { PaintScope paint(window); }
      return CallPrevious(window, message, wParam, lParam);
    }
    case WM_SIZE:
      ExtendFrameForSize(window);
      return CallPrevious(window, message, wParam, lParam);
    case WM_ERASEBKGND:
      // Returning 1 reports the background as erased and never calls the previous procedure.
      return 1;
    case WM_NCCALCSIZE:
      if (!wParam) return CallPrevious(window, message, wParam, lParam);
      FoldFrameIntoClient(window, lParam);
      return 0;
    case WM_NCPAINT:
      // The frame goes straight to the system's default procedure, skipping the previous one.
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_NCHITTEST:
      // The previous procedure answers first, and ExtendedHitTest then refines its answer.
      return ExtendedHitTest(window, CallPrevious(window, message, wParam, lParam), lParam);
    case WM_NCRBUTTONUP:
      // The menu opens only for the caption and when the menu property is 1; the message is
      // forwarded either way.
      if (wParam == HTCAPTION && Property(window, kMenu) == 1) ShowSystemMenu(window, wParam, lParam);
      return CallPrevious(window, message, wParam, lParam);
    case WM_COMMAND:
      RunFrameCommand(window, wParam);
      return CallPrevious(window, message, wParam, lParam);
    case WM_SETTINGCHANGE:
      OnSettingChange(window, lParam);
      return CallPrevious(window, message, wParam, lParam);
    default:
      return CallPrevious(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK HoverControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropA(control, kHookId));
  // A move changes the state only when the control under the cursor differs from the stored one;
  // that move returns 1 without forwarding. Otherwise the control keeps the mouse capture, so
  // moves outside it still arrive and leaving can be detected.
  if (message == WM_MOUSEMOVE) {
    POINT cursor{};
    GetCursorPos(&cursor);
    bool over = WindowFromPoint(cursor) == control;
    if (over != (Property(control, kIsMove) == 1)) {
      OnHoverChange(control, over);
      return 1;
    }
    SetCapture(control);
  }
  return previous ? CallWindowProcA(previous, control, message, wParam, lParam)
                  : DefWindowProcA(control, message, wParam, lParam);
}

// Runs once per hover: the timer is killed at the end. Each key group is sent only if the root
// owner is this process's foreground window, checked after short pumped waits of 10 ms and 50 ms.
// The tests expect the six key events in this order.
void CALLBACK HoverTimerProc(HWND control, UINT, UINT_PTR timerId, DWORD) {
  static const BYTE kSnapLayout[4][2] = {
      {VK_LWIN, 0}, {'Z', 0}, {VK_LWIN, KEYEVENTF_KEYUP}, {'Z', KEYEVENTF_KEYUP}};
  static const BYTE kAlt[2][2] = {{VK_MENU, 0}, {VK_MENU, KEYEVENTF_KEYUP}};
  HWND root = GetAncestor(control, GA_ROOTOWNER);
  SetForegroundWindow(root);
  WaitWithEvents(10);
  // Injected keys reach whatever window is in front: press them only while our own window is there.
  if (IsOwnForegroundWindow(root)) PressKeys(kSnapLayout);
  WaitWithEvents(50);
  if (IsOwnForegroundWindow(root)) PressKeys(kAlt);
  KillTimer(control, timerId);
}
