// Turns a captioned top-level window into a borderless one that still drags, sizes and opens its
// system menu like a framed window; optionally reports theme changes and watches a control whose
// hover sends the snap-layout shortcut.
#pragma once

#include <windows.h>
#include <uxtheme.h>

#include <optional>

using ThemeCallback = void(CALLBACK*)(bool dark);

// Six 32-bit fields on the 32-bit build; the callback and the control are pointer-sized.
struct WindowExtensionConfig {
  int frameMode;
  int cornerPreference;
  int noSystemMenu;
  INT_PTR themeCallback;   // a ThemeCallback; values up to 10 mean none
  int resizable;
  HWND hoverControl;
};

// The installer's build rounds corners, grows resizable windows by 16 x 8 and insets the client
// area by 8 pixels at the left, right and bottom.
enum class ExtensionVariant { Standard = 0, Installer = 1 };

struct ExtensionOptions {
  ExtensionVariant variant = ExtensionVariant::Standard;
  std::optional<SIZE> runtimeClientSize;   // the form runtime's client size of a window it loaded
};

// Apply before the window is first shown: frame mode 0 writes a style without WS_VISIBLE.
int ApplyWindowExtension(HWND window, const WindowExtensionConfig& config, const ExtensionOptions& options = {});
bool IsDarkAppTheme();
void WatchHoverControl(HWND control);
LRESULT CALLBACK ExtendedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HoverControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
void CALLBACK HoverTimerProc(HWND control, UINT message, UINT_PTR timerId, DWORD time);

// Pieces of the procedures that tests call directly.
LONG ExtendedStyle(const WindowExtensionConfig& config);
int CornerPreferenceFor(const WindowExtensionConfig& config, ExtensionVariant variant);
RECT ClientRectForFrame(const RECT& proposed, bool resizable, ExtensionVariant variant);
LRESULT ExtendedHitTest(HWND window, LRESULT previous, LPARAM lParam);
bool IsOwnForegroundWindow(HWND window);

// The desktop window manager and key injection, replaceable so tests can watch them.
struct ExtensionSystemCalls {
  HRESULT(WINAPI* setWindowAttribute)(HWND, DWORD, LPCVOID, DWORD);
  HRESULT(WINAPI* extendFrameIntoClientArea)(HWND, const MARGINS*);
  void(WINAPI* keyEvent)(BYTE, BYTE, DWORD, ULONG_PTR);
};
ExtensionSystemCalls& WindowExtensionSystemCalls();
