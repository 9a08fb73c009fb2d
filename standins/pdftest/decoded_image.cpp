/*
 * Loads an image file through GDI+ into top-down RGB pixels and answers darkness queries on them.
 * DecodeImage starts GDI+ only for the length of one call through GdiplusScope, locks the whole
 * bitmap as 32-bit ARGB and copies it row by row. It sets ok only after every row is copied, so
 * any failure returns the image with ok false; a failed lock leaves width and height set but
 * pixels empty, so callers must check ok before calling At.
 */
#include "standins/pdftest/decoded_image.h"

#include <objidl.h>
#include <gdiplus.h>

namespace {

// Pairs GdiplusStartup with GdiplusShutdown, and shuts down only if startup succeeded; copying is
// deleted so the token is released exactly once.
class GdiplusScope {
 public:
  GdiplusScope() {
    Gdiplus::GdiplusStartupInput input;
    ok_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
  }
  ~GdiplusScope() {
    if (ok_) Gdiplus::GdiplusShutdown(token_);
  }
  GdiplusScope(const GdiplusScope&) = delete;
  GdiplusScope& operator=(const GdiplusScope&) = delete;

 private:
  ULONG_PTR token_ = 0;
  bool ok_ = false;
};

}  // namespace

bool DecodedImage::Dark(int x, int y) const {
  COLORREF c = At(x, y);
  // A pixel is dark when its channels sum to under 384, an average below 128: (100,100,100) sums
  // to 300 and is dark, while (128,128,128) sums to 384 and is not.
  return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128;
}

// Skips light pixels from the left, then counts the first unbroken dark run; a row with no dark
// pixel gives 0.
int DecodedImage::DarkRun(int y) const {
  int x = 0;
  while (x < width && !Dark(x, y)) ++x;
  int run = 0;
  while (x < width && Dark(x, y)) ++x, ++run;
  return run;
}

// Counts over the half-open box [left,right) by [top,bottom), clipped at width and height but not
// at zero, so left and top must not be negative.
int DecodedImage::DarkCount(int left, int top, int right, int bottom) const {
  int count = 0;
  for (int y = top; y < bottom && y < height; ++y) {
    for (int x = left; x < right && x < width; ++x) count += Dark(x, y) ? 1 : 0;
  }
  return count;
}

DecodedImage DecodeImage(const std::wstring& path) {
  GdiplusScope scope;
  DecodedImage image;
  Gdiplus::Bitmap bitmap(path.c_str());
  if (bitmap.GetLastStatus() != Gdiplus::Ok) return image;
  image.width = static_cast<int>(bitmap.GetWidth());
  image.height = static_cast<int>(bitmap.GetHeight());
  Gdiplus::Rect all(0, 0, image.width, image.height);
  Gdiplus::BitmapData data;
  // The bitmap is converted to PixelFormat32bppARGB whatever its stored format, so every row below
  // has four bytes per pixel.
  if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) return image;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    // Rows are stepped by Stride rather than width times four, because GDI+ may pad each row.
    const BYTE* row = static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
    for (int x = 0; x < image.width; ++x) {
      // In memory a 32bppARGB pixel is blue, green, red, alpha, so bytes 2, 1 and 0 become red,
      // green and blue, and alpha is dropped.
      image.pixels[static_cast<size_t>(y) * image.width + x] = RGB(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
    }
  }
  bitmap.UnlockBits(&data);
  image.ok = true;
  return image;
}
