// Helpers shared by the window tests: PNG fixtures written with libpng, a plain test window that
// paints one colour and records what reaches its procedure, and message pumping.
#pragma once

#include <windows.h>
#include <png.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "controls/loading_dialog.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/text.h"

namespace testing_support {

// Pixels as 0xAARRGGBB.
inline ByteArray MakePng(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
  ByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  struct Release {
    png_structp* png;
    png_infop* info;
    ~Release() { png_destroy_write_struct(png, info); }
  } release{&png, &info};
  std::vector<unsigned char> rows(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t argb = pixel(x, y);
      unsigned char* p = &rows[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = (argb >> 16) & 0xFF;
      p[1] = (argb >> 8) & 0xFF;
      p[2] = argb & 0xFF;
      p[3] = (argb >> 24) & 0xFF;
    }
  }
  if (setjmp(png_jmpbuf(png))) return {};
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t size) {
        auto* target = static_cast<ByteArray*>(png_get_io_ptr(p));
        target->insert(target->end(), data, data + size);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, &rows[static_cast<size_t>(y) * width * 4]);
  png_write_end(png, info);
  return out;
}

inline ByteArray SolidPng(int width, int height, uint32_t argb) {
  return MakePng(width, height, [argb](int, int) { return argb; });
}

inline void EnsureGraphics() {
  static bool started = false;
  if (!started) InitLoadingDialogModule();
  started = true;
}

// Lets the windows of this thread handle what is queued, for about the given time.
inline void PumpFor(DWORD milliseconds) {
  DWORD start = GetTickCount();
  do {
    PumpMessages();
    Sleep(5);
  } while (GetTickCount() - start < milliseconds);
}

struct Recorded {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<Recorded>& RecordedMessages() {
  static std::vector<Recorded> messages;
  return messages;
}

inline bool WasRecorded(UINT message, WPARAM wParam) {
  for (const auto& m : RecordedMessages()) {
    if (m.message == message && m.wParam == wParam) return true;
  }
  return false;
}

inline bool WasRecorded(UINT message) {
  for (const auto& m : RecordedMessages()) {
    if (m.message == message) return true;
  }
  return false;
}

// A test window paints its "QhTest_Color" and records the messages a framed window would act on
// with a modal loop or by closing; those it swallows, so no test waits on a move or a close.
inline LRESULT CALLBACK CanvasProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PaintScope paint(window);
      if (paint.get()) {
        auto color = static_cast<COLORREF>(reinterpret_cast<INT_PTR>(GetPropA(window, "QhTest_Color")));
        UniqueBrush brush(CreateSolidBrush(color));
        RECT client;
        GetClientRect(window, &client);
        FillRect(paint.get(), &client, brush.get());
      }
      RecordedMessages().push_back({message, wParam, lParam});
      return 0;
    }
    case WM_ERASEBKGND:
    case WM_SYSCOMMAND:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_CLOSE:
    case WM_ENTERMENULOOP:
    case WM_SETTINGCHANGE:
    case WM_NCRBUTTONUP:
    case WM_NCPAINT:
    case WM_COMMAND:
      RecordedMessages().push_back({message, wParam, lParam});
      return message == WM_ERASEBKGND ? 1 : 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

inline const char* CanvasClass() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXA record{};
    record.cbSize = sizeof(record);
    record.lpfnWndProc = CanvasProc;
    record.hInstance = GetModuleHandleA(nullptr);
    record.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    record.lpszClassName = "QhTestCanvas";
    RegisterClassExA(&record);
    registered = true;
  }
  return "QhTestCanvas";
}

// Destroys its window at the end of the test.
class TestWindow {
 public:
  explicit TestWindow(HWND window) : window_(window) {}
  ~TestWindow() {
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_;
};

// A top-level window whose client area is width x height, painted in one colour.
inline HWND MakeCanvas(int x, int y, int width, int height, COLORREF color, DWORD style = WS_OVERLAPPEDWINDOW,
                       HWND parent = nullptr) {
  RECT outer{0, 0, width, height};
  if (!(style & WS_CHILD)) AdjustWindowRectEx(&outer, style, FALSE, 0);
  HWND window = CreateWindowExA(0, CanvasClass(), "画布", style, x, y, outer.right - outer.left,
                                outer.bottom - outer.top, parent, nullptr, nullptr, nullptr);
  SetPropA(window, "QhTest_Color", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(color)));
  return window;
}

inline COLORREF ScreenPixel(int x, int y) {
  WindowDC screen(nullptr);
  return GetPixel(screen.get(), x, y);
}

}  // namespace testing_support
