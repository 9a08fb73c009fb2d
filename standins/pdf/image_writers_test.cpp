#include "standins/pdf/image_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "foundation/text.h"
#include "standins/pdftest/decoded_image.h"
#include "tests/test_folder.h"

namespace {

// An odd-sized pattern (rows need padding in a bitmap) with every channel varying on its own.
std::vector<unsigned char> Pattern(int width, int height) {
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<unsigned char>(x * 255 / (width - 1));
      p[1] = static_cast<unsigned char>(y * 255 / (height - 1));
      p[2] = static_cast<unsigned char>((x / 8 + y / 8) % 2 ? 230 : 20);
    }
  }
  return rgb;
}

std::wstring Wide(const std::string& ansi) { return std::wstring(AsWide(AnsiToUtf16(ansi))); }

TEST(ImageWriters, EveryFormatDecodesBackToTheSamePixels) {
  TestFolder folder;
  const int width = 37, height = 23;
  std::vector<unsigned char> rgb = Pattern(width, height);
  RgbImage image{rgb.data(), width, height, width * 3, 96};
  struct Case {
    const char* name;
    bool (*write)(const std::wstring&, const RgbImage&);
    int worstError;
    double meanError;
  };
  // JPEG is lossy: its colour edges blur, but on average it stays close.
  const Case cases[] = {{"页.bmp", WriteBmp, 0, 0}, {"页.tif", WriteTiff, 0, 0}, {"页.jpg", WriteJpeg, 255, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring path = Wide(folder / c.name);
    ASSERT_TRUE(c.write(path, image));
    DecodedImage decoded = DecodeImage(path);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.width, width);
    ASSERT_EQ(decoded.height, height);
    int worst = 0;
    double total = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        COLORREF got = decoded.At(x, y);
        int errors[] = {std::abs(GetRValue(got) - p[0]), std::abs(GetGValue(got) - p[1]),
                        std::abs(GetBValue(got) - p[2])};
        for (int e : errors) {
          worst = std::max(worst, e);
          total += e;
        }
      }
    }
    EXPECT_LE(worst, c.worstError);
    EXPECT_LE(total / (width * height * 3), c.meanError);
  }
}

TEST(ImageWriters, UnwritablePathFailsAndLeavesNothing) {
  TestFolder folder;
  std::vector<unsigned char> rgb = Pattern(8, 8);
  RgbImage image{rgb.data(), 8, 8, 24, 72};
  std::wstring missing = Wide(folder / "no such folder\\page.bmp");
  EXPECT_FALSE(WriteBmp(missing, image));
  EXPECT_FALSE(WriteTiff(missing, image));
  EXPECT_FALSE(WriteJpeg(missing, image));
}

}  // namespace
