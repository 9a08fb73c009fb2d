// Times the long-image path on A4 pages at 300 dpi: one 2480 x 3508 page scaled to half size by
// block average, twenty such pages stacked into one bitmap, the stack encoded as PNG and JPEG.
//   image_benchmark_testprog.exe [output folder]
// Leaves page.png (the input, for comparing other tools on the same picture), long.png and
// long.jpg in the output folder (default: the temporary folder).
#include <windows.h>

#include <cstdio>

#include "controls/dib_bitmap.h"
#include "controls/image_codec.h"
#include "controls/pixel_scaler.h"
#include "foundation/files.h"

namespace {

constexpr int kWidth = 2480, kHeight = 3508, kPages = 20;

class Stopwatch {
 public:
  Stopwatch() { QueryPerformanceFrequency(&frequency_); Restart(); }
  void Restart() { QueryPerformanceCounter(&start_); }
  void Report(const char* step) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    printf("%-44s %8.0f ms\n", step, (now.QuadPart - start_.QuadPart) * 1000.0 / frequency_.QuadPart);
    fflush(stdout);
    Restart();
  }

 private:
  LARGE_INTEGER frequency_, start_;
};

// Something like a printed page: white paper, dark text-like bars and a coloured picture block.
PixelArray MakePage() {
  PixelArray page(static_cast<size_t>(kWidth) * kHeight, RGB(255, 255, 255));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      COLORREF& pixel = page[static_cast<size_t>(y) * kWidth + x];
      if (y % 60 < 30 && x % 37 < 29 && x > 200 && x < kWidth - 200) pixel = RGB(30, 30, 30);
      if (y > 2000 && y < 3000 && x > 400 && x < 2000) pixel = RGB(x % 256, y % 256, (x + y) % 256);
    }
  }
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  InitUtilityModule();
  InitImageCodecModule();
  std::string folder = argc > 1 ? std::string(argv[1]) : GetTempFolder();
  if (!EndsWithBackslash(folder)) folder += '\\';
  PixelScaler scaler;
  Stopwatch watch;

  DibBitmap page;
  if (!scaler.FromPixels(page, MakePage(), kWidth, kHeight)) return 1;
  watch.Report("page made (FromPixels 2480x3508)");
  ByteArray pageBmp = page.ToBmpFileBytes();
  ReencodeImage(pageBmp, 5, folder + "page.png");
  watch.Restart();

  PixelArray pixels, half;
  if (!scaler.ToPixels(page, pixels)) return 1;
  watch.Report("ToPixels 2480x3508");
  if (!scaler.ResizeAverage(pixels, kWidth, kHeight, kWidth / 2, kHeight / 2, half)) return 1;
  watch.Report("ResizeAverage to 1240x1754");
  DibBitmap halfPage;
  if (!scaler.FromPixels(halfPage, half, kWidth / 2, kHeight / 2)) return 1;
  ByteArray halfBmp = halfPage.ToBmpFileBytes();
  watch.Report("FromPixels 1240x1754 + BMP bytes");

  DibBitmap canvas, tile;
  if (!canvas.Create(kWidth / 2, kHeight / 2 * kPages, 32)) return 1;
  watch.Report("canvas made (1240x35080, 32 bits)");
  for (int k = 0; k < kPages; ++k) {
    if (!tile.LoadImageBytes(halfBmp)) return 1;
  }
  watch.Report("20 x LoadImageBytes 1240x1754");
  for (int k = 0; k < kPages; ++k) {
    tile.BlitTo(canvas, 0, 0, kWidth / 2, kHeight / 2, 0, k * (kHeight / 2));
  }
  watch.Report("20 x BlitTo into the canvas");
  ByteArray canvasBmp = canvas.ToBmpFileBytes();
  watch.Report("canvas BMP bytes");

  if (!ReencodeImage(canvasBmp, 5, folder + "long.png")) return 1;
  watch.Report("encode PNG");
  if (!ReencodeImage(canvasBmp, 2, folder + "long.jpg")) return 1;
  watch.Report("encode JPEG");
  return 0;
}
