#include "controls/file_drop.h"

#include <commctrl.h>
#include <shellapi.h>

#include <vector>

#include "foundation/text.h"

namespace {

constexpr UINT kCopyGlobalData = 0x49;   // carries the dropped data across the integrity boundary

LRESULT CALLBACK DropSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  return reinterpret_cast<FileDropTarget*>(self)->WindowProc(window, message, wParam, lParam);
}

// DragFinish for the life of a scope.
class DropScope {
 public:
  explicit DropScope(HDROP drop) : drop_(drop) {}
  ~DropScope() { DragFinish(drop_); }
  DropScope(const DropScope&) = delete;
  DropScope& operator=(const DropScope&) = delete;

 private:
  HDROP drop_;
};

// The whole path in a fresh zeroed buffer sized for it, so that a long path is never cut to the
// name of a different file.
template <typename Char, typename Query>
std::vector<Char> QueryPath(HDROP drop, UINT index, Query query) {
  UINT length = query(drop, index, nullptr, 0);
  std::vector<Char> buffer(static_cast<size_t>(length) + 1, Char());
  query(drop, index, buffer.data(), length + 1);
  return buffer;
}

}  // namespace

bool AllowDropMessages(HWND window) {
  using FilterEx = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
  HMODULE user = GetModuleHandleA("user32.dll");
  auto filter = reinterpret_cast<FilterEx>(
      reinterpret_cast<void*>(user ? GetProcAddress(user, "ChangeWindowMessageFilterEx") : nullptr));
  if (!filter) return false;
  const DWORD allow = 1;
  bool ok = filter(window, WM_DROPFILES, allow, nullptr) != FALSE;
  return filter(window, kCopyGlobalData, allow, nullptr) != FALSE && ok;
}

std::unique_ptr<FileDropTarget> FileDropTarget::Copy() const {
  // The copy keeps the routine but receives nothing until it registers itself: one window
  // procedure chain entry has one owner.
  auto copy = std::make_unique<FileDropTarget>();
  copy->window_ = window_;
  copy->callback_ = callback_;
  copy->widePaths_ = widePaths_;
  return copy;
}

void FileDropTarget::Register(HWND window, DropCallback callback, bool widePaths) {
  Unregister();
  window_ = window;
  callback_ = std::move(callback);
  widePaths_ = widePaths;
  if (WindowsVersionNumber >= 0x600) AllowDropMessages(window);
  DragAcceptFiles(window, TRUE);
  hooked_ = SetWindowSubclass(window, DropSubclass, reinterpret_cast<UINT_PTR>(this),
                              reinterpret_cast<DWORD_PTR>(this)) != FALSE;
}

void FileDropTarget::Unregister() {
  if (window_) DragAcceptFiles(window_, FALSE);
  if (hooked_) RemoveWindowSubclass(window_, DropSubclass, reinterpret_cast<UINT_PTR>(this));
  hooked_ = false;
  callback_ = nullptr;
  widePaths_ = false;
}

void FileDropTarget::ReportPaths(HDROP drop) {
  // A copy: the routine may unregister this target while it runs.
  DropCallback callback = callback_;
  bool wide = widePaths_;
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count && callback; ++i) {
    if (wide) callback(QueryPath<wchar_t>(drop, i, DragQueryFileW).data());
    else callback(QueryPath<char>(drop, i, DragQueryFileA).data());
  }
}

LRESULT FileDropTarget::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DROPFILES) {
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    DropScope finish(drop);
    ReportPaths(drop);
    return 0;
  }
  if (message == WM_NCDESTROY && hooked_) {
    RemoveWindowSubclass(window, DropSubclass, reinterpret_cast<UINT_PTR>(this));
    hooked_ = false;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}
