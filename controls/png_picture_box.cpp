#include "controls/png_picture_box.h"

#include <commctrl.h>

#include <cstddef>
#include <map>
#include <memory>

#include "controls/loading_dialog.h"

namespace {

const char kType[] = "PngControl_Type";
const char kWndProc[] = "PngControl_WndProc";
const char kBackImage[] = "PngControl_BackImage";
const char kBackType[] = "PngControl_BackType";
const char kToolTips[] = "Nubra_ToolTips";

// The properties name the cache's objects for anyone who reads them; this record owns them.
struct ParentCache {
  UniqueDC dc;
  UniqueBitmap bitmap;
  HGDIOBJ displaced = nullptr;
  int width = 0, height = 0;

  ~ParentCache() { PutBackDisplaced(); }
  void PutBackDisplaced() {
    if (displaced) SelectObject(dc.get(), std::exchange(displaced, nullptr));
  }
};

// Pictures and caches are owned here, by window, and released when their window goes.
std::map<HWND, LoadedImage> pictures;
std::map<HWND, std::unique_ptr<ParentCache>> caches;
HWND toolTipWindow = nullptr;

// The tool record as comctl32 5.81 knows it, without the reserved field of later versions.
constexpr UINT kToolRecordSize = offsetof(TOOLINFOA, lParam) + sizeof(TOOLINFOA::lParam);
#ifndef _WIN64
static_assert(kToolRecordSize == 44, "tool record size");
#endif

LRESULT CallPrevious(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropA(window, kWndProc));
  return previous ? CallWindowProcA(previous, window, message, wParam, lParam)
                  : DefWindowProcA(window, message, wParam, lParam);
}

bool IsPictureBox(LPARAM lParam) {
  HWND window = reinterpret_cast<HWND>(lParam);
  return window && IsWindow(window) && GetPropA(window, kType) != nullptr;
}

void ForgetDeadPictures() {
  for (auto it = pictures.begin(); it != pictures.end();) {
    it = IsWindow(it->first) ? std::next(it) : pictures.erase(it);
  }
}

SIZE WindowSize(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

POINT OriginInParent(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  POINT origin{rect.left, rect.top};
  ScreenToClient(GetParent(window), &origin);
  return origin;
}

void DrawImage(HWND window, Gdiplus::GpGraphics* graphics, SIZE box) {
  auto* image = static_cast<Gdiplus::GpImage*>(GetPropA(window, kBackImage));
  if (!image || !graphics) return;
  Gdiplus::REAL imageWidth = 0, imageHeight = 0;
  Gdiplus::DllExports::GdipGetImageDimension(image, &imageWidth, &imageHeight);
  auto mode = reinterpret_cast<INT_PTR>(GetPropA(window, kBackType));
  if (mode == 1) {
    Gdiplus::DllExports::GdipDrawImageRect(graphics, image, 0, 0, box.cx, box.cy);
  } else if (mode == 2) {
    FittedSize fit = FitImageSize(static_cast<int>(imageWidth), static_cast<int>(imageHeight), box.cx, box.cy);
    Gdiplus::DllExports::GdipDrawImageRect(graphics, image, (box.cx - fit.width) / 2, (box.cy - fit.height) / 2,
                                           fit.width, fit.height);
  } else {
    Gdiplus::DllExports::GdipDrawImageRect(graphics, image, 0, 0, imageWidth, imageHeight);
  }
}

void EnsureToolTipWindow() {
  if (toolTipWindow) return;
  INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  toolTipWindow = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                  nullptr);
  SendMessageA(toolTipWindow, TTM_SETMAXTIPWIDTH, 0, 1024);
}

}  // namespace

void PngPictureBox::SetBackImage(const ByteArray& png) {
  // Without a window the parent would be the desktop, and every window on it would be redrawn.
  if (!IsWindow(window_)) return;
  LoadedImage loaded = LoadImageFromBytes(png);
  SetPropA(window_, kBackImage, loaded.image.get());
  ForgetDeadPictures();
  if (loaded.image) {
    pictures[window_] = std::move(loaded);
  } else {
    pictures.erase(window_);
  }
  InvalidateInParent(window_);
}

HWND PngPictureBox::Create(HWND parent, const ByteArray& png, int x, int y, int width, int height) {
  HWND window = CreateWindowExA(WS_EX_TRANSPARENT, "Static", "墨川.图片框", WS_CHILD | WS_VISIBLE | SS_NOTIFY, x, y,
                                width, height, parent, nullptr, nullptr, nullptr);
  if (!Attach(window)) return nullptr;
  SetPropA(window, kType, reinterpret_cast<HANDLE>(2));
  SetWindowTextA(window, "墨川图片框");
  SubclassOnce(window, PngBoxWindowProc);
  if (!png.empty()) SetBackImage(png);
  return window;
}

void PngPictureBox::SetBackType(int mode) {
  SetPropA(window_, kBackType, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(mode)));
}

void PngPictureBox::SetToolTip(const std::string& text, std::optional<int> style) {
  EnsureToolTipWindow();
  TOOLINFOA tool{};
  tool.cbSize = kToolRecordSize;
  tool.hwnd = window_;
  tool.uId = 0;
  tool.lpszText = const_cast<char*>(text.c_str());
  if (GetPropA(window_, kToolTips)) {
    SendMessageA(toolTipWindow, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    return;
  }
  SetPropA(window_, kToolTips, reinterpret_cast<HANDLE>(1));
  tool.uFlags = TTF_SUBCLASS | ((style.value_or(1) & 1) ? 0 : TTF_CENTERTIP);
  GetClientRect(window_, &tool.rect);
  SendMessageA(toolTipWindow, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void PngPictureBox::Move(std::optional<int> x, std::optional<int> y, std::optional<int> width,
                         std::optional<int> height) {
  POINT origin = OriginInParent(window_);
  SIZE size = WindowSize(window_);
  UINT flags = SWP_NOZORDER;
  if (!x && !y) flags |= SWP_NOMOVE;
  if (!width && !height) flags |= SWP_NOSIZE;
  SetWindowPos(window_, nullptr, x.value_or(origin.x), y.value_or(origin.y), width.value_or(size.cx),
               height.value_or(size.cy), flags);
}

int PngPictureBox::IsCreated() const { return IsWindow(window_) ? 1 : 0; }

void PngPictureBox::Redraw() { InvalidateRect(window_, nullptr, FALSE); }

LRESULT PngPictureBox::SendToWindow(UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(window_, message, wParam, lParam);
}

int PngPictureBox::Attach(HWND window) {
  if (!IsWindow(window)) return 0;
  HWND parent = GetParent(window);
  if (parent && !GetPropA(parent, kType)) SubclassOnce(parent, PngParentWindowProc);
  ModifyWindowStyle(window, WS_CLIPSIBLINGS, 0);
  ModifyWindowExStyle(window, 0, WS_EX_TRANSPARENT);
  if (parent) ModifyWindowStyle(parent, WS_CLIPCHILDREN, 0);
  window_ = window;
  return 1;
}

int PngPictureBox::SetWindowProperty(const std::string& name, HANDLE value) {
  return SetPropA(window_, name.c_str(), value) ? 1 : 0;
}

HANDLE PngPictureBox::GetWindowProperty(const std::string& name) const { return GetPropA(window_, name.c_str()); }

LoadedImage LoadImageFromBytes(const ByteArray& png) {
  LoadedImage loaded;
  UniqueHglobal memory(GlobalAlloc(GMEM_MOVEABLE, png.size()));
  if (!memory) return loaded;
  if (void* data = GlobalLock(memory.get())) {
    if (!png.empty()) memcpy(data, png.data(), png.size());
    GlobalUnlock(memory.get());
  }
  if (FAILED(CreateStreamOnHGlobal(memory.get(), TRUE, loaded.stream.put()))) return loaded;
  memory.release();   // the stream frees the block when it goes
  if (Gdiplus::DllExports::GdipLoadImageFromStream(loaded.stream.get(), loaded.image.put()) != Gdiplus::Ok) {
    loaded.image.reset();
    return loaded;
  }
  Gdiplus::DllExports::GdipImageSelectActiveFrame(loaded.image.get(), &FrameDimensionTime, 0);
  return loaded;
}

void InvalidateInParent(HWND window) {
  POINT origin = OriginInParent(window);
  SIZE size = WindowSize(window);
  RECT area{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
  InvalidateRect(GetParent(window), &area, TRUE);
}

void SubclassOnce(HWND window, WNDPROC procedure) {
  if (GetPropA(window, kWndProc)) return;
  LONG_PTR previous = SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
  SetPropA(window, kWndProc, reinterpret_cast<HANDLE>(previous));
}

LRESULT CALLBACK PngBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PaintScope paint(window);
      DrawPngBox(window, paint.get());
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_NCDESTROY:
      pictures.erase(window);
      return CallPrevious(window, message, wParam, lParam);
    default:
      return CallPrevious(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK PngParentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      LRESULT result = CallPrevious(window, message, wParam, lParam);
      if (wParam) {
        UpdateParentCache(window, reinterpret_cast<HDC>(wParam));
      } else {
        WindowDC dc(window);
        UpdateParentCache(window, dc.get());
      }
      return result;
    }
    case WM_PRINTCLIENT:
      if (IsPictureBox(lParam)) CopyFromParentCache(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam));
      return CallPrevious(window, message, wParam, lParam);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      if (!IsPictureBox(lParam)) return CallPrevious(window, message, wParam, lParam);
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    case WM_NCDESTROY: {
      LRESULT result = CallPrevious(window, message, wParam, lParam);
      caches.erase(window);
      ForgetDeadPictures();
      return result;
    }
    default:
      return CallPrevious(window, message, wParam, lParam);
  }
}

void DrawPngBox(HWND window, HDC dc) {
  SIZE box = WindowSize(window);
  UniqueDC memory(CreateCompatibleDC(dc));
  UniqueBitmap bitmap(CreateCompatibleBitmap(dc, box.cx, box.cy));
  if (!memory || !bitmap) return;
  SelectScope selection(memory.get(), bitmap.get());
  SendMessageA(GetParent(window), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.get()),
               reinterpret_cast<LPARAM>(window));
  {
    UniqueGdipGraphics graphics;
    Gdiplus::DllExports::GdipCreateFromHDC(memory.get(), graphics.put());
    DrawImage(window, graphics.get(), box);
  }
  BitBlt(dc, 0, 0, box.cx, box.cy, memory.get(), 0, 0, SRCCOPY);
}

FittedSize FitImageSize(int imageWidth, int imageHeight, int width, int height) {
  FittedSize fit{imageWidth, imageHeight};
  if (imageWidth > width) {
    fit.width = width;
    fit.height = static_cast<int>(static_cast<long long>(imageHeight) * width / imageWidth);
  }
  if (fit.height > height) {
    fit.width = static_cast<int>(static_cast<long long>(fit.width) * height / fit.height);
    fit.height = height;
  }
  return fit;
}

void UpdateParentCache(HWND parent, HDC dc) {
  std::unique_ptr<ParentCache>& cache = caches[parent];
  if (!cache) cache = std::make_unique<ParentCache>();
  RECT client{};
  GetClientRect(parent, &client);
  if (!cache->dc) {
    cache->dc.reset(CreateCompatibleDC(dc));
    SetPropA(parent, "hCacheDC", cache->dc.get());
  }
  if (!cache->bitmap || client.right != cache->width || client.bottom != cache->height) {
    cache->PutBackDisplaced();
    cache->bitmap.reset(CreateCompatibleBitmap(dc, client.right, client.bottom));
    cache->displaced = SelectObject(cache->dc.get(), cache->bitmap.get());
    cache->width = client.right;
    cache->height = client.bottom;
    SetPropA(parent, "hCacheBitmap", cache->bitmap.get());
    SetPropA(parent, "hCacheOldBitmap", cache->displaced);
    SetPropA(parent, "nCacheWidth", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(cache->width)));
    SetPropA(parent, "nCacheHieght", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(cache->height)));
  }
  BitBlt(cache->dc.get(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
}

void CopyFromParentCache(HWND control, HDC dc) {
  HWND parent = GetParent(control);
  auto cacheDC = static_cast<HDC>(GetPropA(parent, "hCacheDC"));
  if (!cacheDC) return;
  POINT origin{0, 0};
  MapWindowPoints(control, parent, &origin, 1);
  SIZE size = WindowSize(control);
  BitBlt(dc, 0, 0, size.cx, size.cy, cacheDC, origin.x, origin.y, SRCCOPY);
}

void ModifyWindowStyle(HWND window, LONG remove, LONG add) {
  LONG old = GetWindowLongA(window, GWL_STYLE);
  LONG changed = (old & ~remove) | add;
  if (changed != old) SetWindowLongA(window, GWL_STYLE, changed);
}

void ModifyWindowExStyle(HWND window, LONG remove, LONG add) {
  LONG old = GetWindowLongA(window, GWL_EXSTYLE);
  LONG changed = (old & ~remove) | add;
  if (changed != old) SetWindowLongA(window, GWL_EXSTYLE, changed);
}

HWND PictureBoxToolTipWindow() { return toolTipWindow; }
