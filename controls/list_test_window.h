// Test helpers: a visible top-level window holding an ANSI report list, and a scoped override of
// the Windows version number.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/text.h"
#include "tests/dib_pixels.h"

// Lets the handle owner destroy the host panel, which also destroys the list on it.
inline void DestroyWindowHandle(HWND window) { DestroyWindow(window); }
using TestWindow = UniqueOwner<HandleTraits<HWND, NullValue<HWND>, DestroyWindowHandle>>;

// Dispatches every queued message of this thread, so that creation and painting finish before a
// test reads the window.
inline void PumpTestMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The list sits on a child panel of one visible top-level window that lives as long as the test
// program: hiding a top-level window under Wine waits two seconds for the X server.
inline HWND SharedTopWindow() {
  // Built once on first use: the list classes are registered before any list is created, and the
  // host class serves both this window and every panel.
  static HWND top = [] {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    cls.lpszClassName = "QhListTestHost";
    RegisterClassA(&cls);
    return CreateWindowExA(0, "QhListTestHost", "list test", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                           nullptr, cls.hInstance, nullptr);
  }();
  return top;
}

class ListTestWindow {
 public:
  explicit ListTestWindow(DWORD listStyle = LVS_REPORT | LVS_SHOWSELALWAYS, int width = 600, int height = 400) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // Calling SharedTopWindow in the arguments registers the host class before this
    // CreateWindowExA runs.
    host_.reset(CreateWindowExA(0, "QhListTestHost", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width,
                                height, SharedTopWindow(), nullptr, instance, nullptr));
    // The list is 20 pixels smaller than its panel in each direction and has child id 100.
    list_ = CreateWindowExA(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | listStyle, 0, 0, width - 20,
                            height - 20, host_.get(), reinterpret_cast<HMENU>(100), instance, nullptr);
    PumpTestMessages();
  }
  HWND host() const { return host_.get(); }
  HWND list() const { return list_; }

  void AddColumns(const std::vector<std::string>& captions, int width = 100) {
    for (size_t i = 0; i < captions.size(); ++i) {
      LVCOLUMNA column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.cx = width;
      column.pszText = const_cast<char*>(captions[i].c_str());
      SendMessageA(list_, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
  }
  void AddRow(const std::vector<std::string>& cells, LPARAM data = 0, int image = 0) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    // Inserting at the current count appends the row; cells must hold at least the first column's
    // text.
    item.iItem = static_cast<int>(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<char*>(cells[0].c_str());
    item.lParam = data;
    item.iImage = image;
    int row = static_cast<int>(SendMessageA(list_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    // Later cells go through LVM_SETITEMA, since the insert sets only column 0.
    for (size_t c = 1; c < cells.size(); ++c) SetCell(row, static_cast<int>(c), cells[c]);
  }
  void SetCell(int row, int column, const std::string& text) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text.c_str());
    SendMessageA(list_, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
  std::string Cell(int row, int column) const {
    char buffer[1024] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = buffer;
    // Texts longer than 1023 characters come back cut, so that the buffer keeps its terminator.
    item.cchTextMax = sizeof(buffer);
    SendMessageA(list_, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return buffer;
  }
  int RowCount() const { return static_cast<int>(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0)); }
  void SetSelected(int row, bool on) {
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED;
    item.state = on ? LVIS_SELECTED : 0;
    // The row is passed in wParam; only the selected bit is touched, and the other state bits stay
    // as they are.
    SendMessageA(list_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
  }
  RECT SubItemRect(int row, int column) const {
    RECT rect{};
    rect.top = column;
    // LVM_GETSUBITEMRECT takes the sub-item index in top and the kind of rectangle in left.
    rect.left = LVIR_BOUNDS;
    SendMessageA(list_, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
    // For column 0 the list answers with the whole row.
    if (column == 0) rect.right = rect.left + static_cast<LONG>(SendMessageA(list_, LVM_GETCOLUMNWIDTH, 0, 0));
    return rect;
  }

 private:
  TestWindow host_;
  HWND list_ = nullptr;   // a child: destroyed with the host
};

// The client area of a window as drawn, read back into memory.
class WindowPixels {
 public:
  explicit WindowPixels(HWND window) {
    // Pending paints of the parents first: a list paints over its header's area.
    PumpTestMessages();
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT client{};
    GetClientRect(window, &client);
    // The client rectangle starts at 0,0, so its right and bottom are the width and height.
    width_ = client.right;
    height_ = client.bottom;
    WindowDC source(window);
    for (uint32_t pixel : CopiedPixels(source.get(), client)) {
      // Each copied pixel holds red in bits 16 to 23 and blue in the low byte, the reverse of
      // COLORREF, so it is rebuilt with RGB.
      pixels_.push_back(RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF));
    }
  }
  COLORREF At(int x, int y) const {
    // Points outside the window give CLR_INVALID, so Count over an area that reaches past the edge
    // counts only the pixels inside.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return CLR_INVALID;
    // Pixels are stored row by row, width_ to a row.
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  }
  int Count(const RECT& area, COLORREF colour) const {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) n += At(x, y) == colour;
    return n;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<COLORREF> pixels_;
};

class VersionOverride {
 public:
  // Saves the global version number and sets the given one until the override is destroyed.
  // Because it cannot be copied, each override restores exactly once, and nested overrides unwind
  // in reverse order.
  explicit VersionOverride(int version) : saved_(WindowsVersionNumber) { WindowsVersionNumber = version; }
  ~VersionOverride() { WindowsVersionNumber = saved_; }
  VersionOverride(const VersionOverride&) = delete;
  VersionOverride& operator=(const VersionOverride&) = delete;

 private:
  int saved_;
};
