#include "controls/png_picture_box.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "controls/test_support.h"
#include "tests/dib_pixels.h"

using namespace testing_support;

namespace {

const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kRed = RGB(255, 0, 0);
const uint32_t kOpaqueRed = 0xFFFF0000;

// What DrawPngBox puts on a 32-bit surface of the box's size.
class BoxImage {
 public:
  explicit BoxImage(HWND box) {
    RECT rect;
    GetWindowRect(box, &rect);
    width_ = rect.right - rect.left;
    height_ = rect.bottom - rect.top;
    pixels_ = PaintedPixels(width_, height_, [box](HDC dc) { DrawPngBox(box, dc); });
  }
  COLORREF At(int x, int y) const {
    uint32_t p = pixels_[static_cast<size_t>(y) * width_ + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
};

bool NearWithin(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

bool Near(COLORREF a, COLORREF b) { return NearWithin(a, b, 6); }

std::string Hex(COLORREF color) {
  std::ostringstream out;
  out << std::hex << color;
  return out.str();
}

HWND MakeParent(COLORREF color, int width = 200, int height = 150) {
  EnsureGraphics();
  return MakeCanvas(40, 40, width, height, color, WS_POPUP | WS_VISIBLE);
}

void Settle(HWND parent) {
  UpdateWindow(parent);
  PumpFor(30);
}

}  // namespace

TEST(PngPictureBox, FitImageSizeNeverEnlargesAndKeepsTheAspect) {
  struct Case {
    int iw, ih, w, h, fw, fh;
  } cases[] = {
      {200, 100, 50, 50, 50, 25}, {100, 400, 50, 50, 12, 50}, {20, 10, 50, 50, 20, 10},
      {50, 50, 50, 50, 50, 50},   {51, 50, 50, 50, 50, 49},   {10, 300, 50, 50, 1, 50},
      {300, 7, 50, 50, 50, 1},    {0, 0, 50, 50, 0, 0},
  };
  for (const auto& c : cases) {
    FittedSize fit = FitImageSize(c.iw, c.ih, c.w, c.h);
    EXPECT_EQ(fit.width, c.fw) << c.iw << "x" << c.ih;
    EXPECT_EQ(fit.height, c.fh) << c.iw << "x" << c.ih;
  }
}

TEST(PngPictureBox, CreateSetsUpTheBoxAndItsParent) {
  TestWindow parent(MakeParent(kBlue));
  SetWindowLongA(parent.get(), GWL_STYLE, GetWindowLongA(parent.get(), GWL_STYLE) | WS_CLIPCHILDREN);
  PngPictureBox box;
  HWND window = box.Create(parent.get(), SolidPng(4, 4, kOpaqueRed), 5, 6, 30, 20);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(box.GetHandle(), window);
  EXPECT_EQ(box.WindowHandle(), window);
  EXPECT_EQ(box.IsCreated(), 1);
  char className[32] = {};
  GetClassNameA(window, className, sizeof(className));
  EXPECT_STREQ(className, "Static");
  EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropA(window, "PngControl_Type")), 2);
  EXPECT_NE(GetPropA(window, "PngControl_BackImage"), nullptr);
  char text[64] = {};
  GetWindowTextA(window, text, sizeof(text));
  EXPECT_STREQ(text, "墨川图片框");
  EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & WS_CLIPSIBLINGS, 0);
  EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & SS_NOTIFY, 0);
  EXPECT_NE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
  EXPECT_EQ(GetWindowLongA(parent.get(), GWL_STYLE) & WS_CLIPCHILDREN, 0);
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(PngBoxWindowProc));
  EXPECT_EQ(GetWindowLongPtrA(parent.get(), GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(PngParentWindowProc));
  EXPECT_EQ(SendMessageA(window, WM_ERASEBKGND, 0, 0), 1);

  PngPictureBox other;
  EXPECT_EQ(other.Attach(nullptr), 0);
  EXPECT_EQ(other.IsCreated(), 0);
  EXPECT_EQ(other.Create(nullptr, {}, 0, 0, 10, 10), nullptr);   // a child needs a parent
}

TEST(PngPictureBox, DrawsEachModeAtItsPlace) {
  struct Case {
    int mode, iw, ih;
    RECT drawn;   // where the picture lands in a 50 x 50 box
  } cases[] = {
      {2, 200, 100, {0, 12, 50, 37}}, {2, 100, 400, {19, 0, 31, 50}}, {2, 20, 10, {15, 20, 35, 30}},
      {1, 20, 10, {0, 0, 50, 50}},    {0, 20, 10, {0, 0, 20, 10}},    {3, 20, 10, {0, 0, 20, 10}},
      {0, 80, 70, {0, 0, 50, 50}},
  };
  TestWindow parent(MakeParent(kBlue));
  for (const auto& c : cases) {
    PngPictureBox box;
    TestWindow window(box.Create(parent.get(), SolidPng(c.iw, c.ih, kOpaqueRed), 20, 20, 50, 50));
    box.SetBackType(c.mode);
    Settle(parent.get());
    BoxImage image(window.get());
    const RECT& r = c.drawn;
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    std::ostringstream where;
    where << "mode " << c.mode << ", " << c.iw << "x" << c.ih;
    // Stretching blends the picture's outermost pixels with the background: look a little inside.
    int insetX = (r.right - r.left) / 4, insetY = (r.bottom - r.top) / 4;
    POINT inside[] = {{r.left + insetX, r.top + insetY}, {r.right - 1 - insetX, r.bottom - 1 - insetY}, {cx, cy}};
    for (POINT p : inside) EXPECT_PRED2(Near, image.At(p.x, p.y), kRed) << where.str() << " at " << p.x << "," << p.y;
    POINT outside[] = {{r.left - 2, cy}, {r.right + 1, cy}, {cx, r.top - 2}, {cx, r.bottom + 1}};
    for (POINT p : outside) {
      if (p.x < 0 || p.y < 0 || p.x >= 50 || p.y >= 50) continue;
      EXPECT_PRED2(Near, image.At(p.x, p.y), kBlue) << where.str() << " at " << p.x << "," << p.y;
    }
  }
}

TEST(PngPictureBox, TransparentAreasShowTheParentsPaint) {
  TestWindow parent(MakeParent(kGreen));
  // Left third opaque red, middle third half-transparent red, right third fully transparent.
  ByteArray png = MakePng(30, 10, [](int x, int) -> uint32_t {
    if (x < 10) return kOpaqueRed;
    return x < 20 ? 0x80FF0000 : 0x00FF0000;
  });
  PngPictureBox box;
  HWND window = box.Create(parent.get(), png, 10, 10, 30, 10);
  Settle(parent.get());
  BoxImage image(window);
  EXPECT_PRED2(Near, image.At(5, 5), kRed) << Hex(image.At(5, 5));
  EXPECT_PRED3(NearWithin, image.At(15, 5), RGB(128, 127, 0), 10) << Hex(image.At(15, 5));
  EXPECT_PRED2(Near, image.At(25, 5), kGreen) << Hex(image.At(25, 5));
}

TEST(PngPictureBox, UndecodableBytesShowOnlyTheParent) {
  TestWindow parent(MakeParent(kGreen));
  PngPictureBox box;
  HWND window = box.Create(parent.get(), ByteArray{'n', 'o', 't', ' ', 'p', 'n', 'g'}, 10, 10, 20, 20);
  EXPECT_EQ(GetPropA(window, "PngControl_BackImage"), nullptr);
  Settle(parent.get());
  BoxImage image(window);
  EXPECT_PRED2(Near, image.At(10, 10), kGreen);
}

TEST(PngPictureBox, TwoBoxesShareTheParentsCache) {
  TestWindow parent(MakeParent(kBlue));
  PngPictureBox first, second;
  HWND a = first.Create(parent.get(), MakePng(10, 10, [](int, int) { return 0u; }), 10, 10, 10, 10);
  HWND b = second.Create(parent.get(), MakePng(10, 10, [](int, int) { return 0u; }), 100, 60, 10, 10);
  Settle(parent.get());
  // Subclassed once: the parent's saved procedure is its own, so no procedure calls itself.
  EXPECT_EQ(GetPropA(parent.get(), "PngControl_WndProc"), reinterpret_cast<HANDLE>(CanvasProc));
  HANDLE cacheDC = GetPropA(parent.get(), "hCacheDC");
  ASSERT_NE(cacheDC, nullptr);
  EXPECT_PRED2(Near, BoxImage(a).At(5, 5), kBlue);
  EXPECT_PRED2(Near, BoxImage(b).At(5, 5), kBlue);
  EXPECT_EQ(GetPropA(parent.get(), "hCacheDC"), cacheDC);
}

TEST(PngPictureBox, CacheIsRemadeOnlyWhenTheParentChangesSize) {
  TestWindow parent(MakeParent(kBlue, 200, 150));
  PngPictureBox box;
  box.Create(parent.get(), SolidPng(5, 5, kOpaqueRed), 10, 10, 10, 10);
  Settle(parent.get());
  HANDLE bitmap = GetPropA(parent.get(), "hCacheBitmap");
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropA(parent.get(), "nCacheWidth")), 200);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropA(parent.get(), "nCacheHieght")), 150);

  InvalidateRect(parent.get(), nullptr, TRUE);
  Settle(parent.get());
  EXPECT_EQ(GetPropA(parent.get(), "hCacheBitmap"), bitmap);

  SetWindowPos(parent.get(), nullptr, 0, 0, 260, 180, SWP_NOMOVE | SWP_NOZORDER);
  Settle(parent.get());
  EXPECT_NE(GetPropA(parent.get(), "hCacheBitmap"), bitmap);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropA(parent.get(), "nCacheWidth")), 260);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropA(parent.get(), "nCacheHieght")), 180);
}

TEST(PngPictureBox, ParentCacheFollowsANewBackground) {
  TestWindow parent(MakeParent(kBlue));
  PngPictureBox box;
  HWND window = box.Create(parent.get(), SolidPng(10, 10, 0), 10, 10, 10, 10);
  Settle(parent.get());
  EXPECT_PRED2(Near, BoxImage(window).At(5, 5), kBlue);
  SetPropA(parent.get(), "QhTest_Color", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(kGreen)));
  InvalidateRect(parent.get(), nullptr, TRUE);
  Settle(parent.get());
  EXPECT_PRED2(Near, BoxImage(window).At(5, 5), kGreen);
}

TEST(PngPictureBox, MoveKeepsWhatIsNotGiven) {
  TestWindow parent(MakeParent(kBlue));
  struct Case {
    std::optional<int> x, y, w, h;
    RECT expected;   // in parent client coordinates
  } cases[] = {
      {7, std::nullopt, std::nullopt, std::nullopt, {7, 20, 37, 45}},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, {10, 20, 40, 45}},
      {std::nullopt, 3, std::nullopt, std::nullopt, {10, 3, 40, 28}},
      {std::nullopt, std::nullopt, 50, std::nullopt, {10, 20, 60, 45}},
      {std::nullopt, std::nullopt, std::nullopt, 9, {10, 20, 40, 29}},
      {1, 2, 3, 4, {1, 2, 4, 6}},
  };
  for (const auto& c : cases) {
    PngPictureBox box;
    TestWindow window(box.Create(parent.get(), {}, 10, 20, 30, 25));
    box.Move(c.x, c.y, c.w, c.h);
    RECT rect;
    GetWindowRect(window.get(), &rect);
    MapWindowPoints(nullptr, parent.get(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, c.expected.left);
    EXPECT_EQ(rect.top, c.expected.top);
    EXPECT_EQ(rect.right, c.expected.right);
    EXPECT_EQ(rect.bottom, c.expected.bottom);
  }
}

TEST(PngPictureBox, ToolTipIsRegisteredOnceThenRetexted) {
  TestWindow parent(MakeParent(kBlue));
  PngPictureBox box, centred;
  box.Create(parent.get(), {}, 10, 10, 30, 30);
  centred.Create(parent.get(), {}, 50, 10, 30, 30);
  box.SetToolTip("第一");
  box.SetToolTip("第二");
  centred.SetToolTip("居中", 0);
  HWND tips = PictureBoxToolTipWindow();
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropA(box.GetHandle(), "Nubra_ToolTips")), 1);

  struct Case {
    HWND window;
    const char* text;
    bool centre;
  } cases[] = {{box.GetHandle(), "第二", false}, {centred.GetHandle(), "居中", true}};
  for (const auto& c : cases) {
    char text[80] = {};
    TOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.hwnd = c.window;
    tool.lpszText = text;
    ASSERT_TRUE(SendMessageA(tips, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_STREQ(text, c.text);
    EXPECT_NE(tool.uFlags & TTF_SUBCLASS, 0u);
    EXPECT_EQ((tool.uFlags & TTF_CENTERTIP) != 0, c.centre);
  }
}

TEST(PngPictureBox, ControlColoursOfABoxAreTransparent) {
  TestWindow parent(MakeParent(kBlue));
  PngPictureBox box;
  HWND window = box.Create(parent.get(), {}, 10, 10, 30, 30);
  TestWindow plain(CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 60, 10, 20, 20, parent.get(), nullptr,
                                   nullptr, nullptr));
  WindowDC dc(parent.get());
  UINT messages[] = {WM_CTLCOLORMSGBOX, WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX,
                     WM_CTLCOLORBTN,    WM_CTLCOLORDLG,  WM_CTLCOLORSTATIC};
  for (UINT message : messages) {
    SetBkMode(dc.get(), OPAQUE);
    LRESULT brush = SendMessageA(parent.get(), message, reinterpret_cast<WPARAM>(dc.get()),
                                 reinterpret_cast<LPARAM>(window));
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH))) << message;
    EXPECT_EQ(GetBkMode(dc.get()), TRANSPARENT) << message;
    LRESULT other = SendMessageA(parent.get(), message, reinterpret_cast<WPARAM>(dc.get()),
                                 reinterpret_cast<LPARAM>(plain.get()));
    EXPECT_NE(other, reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH))) << message;
  }
  SetBkMode(dc.get(), OPAQUE);
  SendMessageA(parent.get(), WM_CTLCOLORSCROLLBAR, reinterpret_cast<WPARAM>(dc.get()),
               reinterpret_cast<LPARAM>(window));
  EXPECT_EQ(GetBkMode(dc.get()), OPAQUE);
}

TEST(PngPictureBox, WindowPropertiesAndMessages) {
  TestWindow parent(MakeParent(kBlue));
  PngPictureBox box;
  box.Create(parent.get(), {}, 10, 10, 30, 30);
  EXPECT_EQ(box.SetWindowProperty("自定义", reinterpret_cast<HANDLE>(42)), 1);
  EXPECT_EQ(box.GetWindowProperty("自定义"), reinterpret_cast<HANDLE>(42));
  box.SendToWindow(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("新"));
  char text[16] = {};
  GetWindowTextA(box.GetHandle(), text, sizeof(text));
  EXPECT_STREQ(text, "新");
}

TEST(PngPictureBox, ANewPictureReplacesTheOld) {
  TestWindow parent(MakeParent(kBlue));
  PngPictureBox box;
  HWND window = box.Create(parent.get(), SolidPng(10, 10, kOpaqueRed), 10, 10, 10, 10);
  Settle(parent.get());
  EXPECT_PRED2(Near, BoxImage(window).At(5, 5), kRed);
  HANDLE first = GetPropA(window, "PngControl_BackImage");
  box.SetBackImage(SolidPng(10, 10, 0xFF00FF00));
  Settle(parent.get());
  EXPECT_NE(GetPropA(window, "PngControl_BackImage"), first);
  EXPECT_PRED2(Near, BoxImage(window).At(5, 5), kGreen);
  box.SetBackImage({});
  Settle(parent.get());
  EXPECT_EQ(GetPropA(window, "PngControl_BackImage"), nullptr);
  EXPECT_PRED2(Near, BoxImage(window).At(5, 5), kBlue);
}
