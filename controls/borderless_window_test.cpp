// The window plumbing together, as the programs use it: a borderless window whose title bar shows
// a PNG logo, checked on the screen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "controls/png_picture_box.h"
#include "controls/test_support.h"
#include "controls/window_extension.h"
#include "tests/dib_pixels.h"

using namespace testing_support;

namespace {

const COLORREF kTitleColour = RGB(20, 40, 120);
const COLORREF kLogoColour = RGB(250, 140, 20);

// The screen's pixels under a rectangle, as seen from outside the program.
class Screenshot {
 public:
  explicit Screenshot(const RECT& area) : left_(area.left), top_(area.top), width_(area.right - area.left) {
    WindowDC screen(nullptr);
    pixels_ = CopiedPixels(screen.get(), area);
  }
  COLORREF At(int screenX, int screenY) const {
    uint32_t p = pixels_[static_cast<size_t>(screenY - top_) * width_ + (screenX - left_)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

 private:
  int left_, top_, width_;
  std::vector<uint32_t> pixels_;
};

bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 6 && std::abs(GetGValue(a) - GetGValue(b)) <= 6 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 6;
}

}  // namespace

TEST(BorderlessWindow, TitleLogoOnAFramelessWindowOnScreen) {
  EnsureGraphics();
  // Away from where the other tests put their windows and boxes.
  TestWindow window(MakeCanvas(840, 660, 400, 300, RGB(230, 230, 230)));
  HWND titleBar = MakeCanvas(0, 0, 400, 40, kTitleColour, WS_CHILD | WS_VISIBLE, window.get());
  // Logo 60 x 30: the left half opaque, the right half transparent.
  ByteArray logo = MakePng(60, 30, [](int x, int) -> uint32_t { return x < 30 ? 0xFFFA8C14 : 0x00FFFFFF; });
  PngPictureBox box;
  ASSERT_NE(box.Create(titleBar, logo, 10, 5, 60, 30), nullptr);
  WindowExtensionConfig zero{};
  ASSERT_EQ(ApplyWindowExtension(window.get(), zero), 1);
  ShowWindow(window.get(), SW_SHOW);
  UpdateWindow(window.get());
  PumpFor(300);

  RECT outer{};
  GetWindowRect(window.get(), &outer);
  ASSERT_EQ(outer.right - outer.left, 400);
  ASSERT_EQ(outer.bottom - outer.top, 300);
  Screenshot shot(outer);
  struct Case {
    int x, y;   // from the window's outer top-left corner
    COLORREF expected;
    const char* what;
  } cases[] = {
      {0, 0, kTitleColour, "no frame: the title bar starts at the outer corner"},
      {399, 20, kTitleColour, "no frame at the right edge"},
      {200, 20, kTitleColour, "title bar"},
      {15, 10, kLogoColour, "opaque half of the logo"},
      {38, 33, kLogoColour, "opaque half of the logo"},
      {45, 20, kTitleColour, "the title bar shows through the transparent half"},
      {68, 8, kTitleColour, "the title bar shows through the transparent half"},
  };
  for (const auto& c : cases) {
    COLORREF seen = shot.At(outer.left + c.x, outer.top + c.y);
    EXPECT_PRED2(Near, seen, c.expected) << c.what << " at " << c.x << "," << c.y << ": " << std::hex << seen;
  }
}
