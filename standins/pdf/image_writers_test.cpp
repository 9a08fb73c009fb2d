#include "standins/pdf/image_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/text.h"
#include "standins/pdftest/decoded_image.h"
#include "tests/test_folder.h"

namespace {

// An odd-sized pattern (rows need padding in a bitmap) with every channel varying on its own, in
// rows `stride` bytes apart whose gaps hold junk that must not reach a file.
std::vector<unsigned char> Pattern(int width, int height, int stride, bool bgr) {
  std::vector<unsigned char> pixels(static_cast<size_t>(stride) * height, 0xA5);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &pixels[static_cast<size_t>(y) * stride + x * 3];
      p[bgr ? 2 : 0] = static_cast<unsigned char>(x * 255 / (width - 1));
      p[1] = static_cast<unsigned char>(y * 255 / (height - 1));
      p[bgr ? 0 : 2] = static_cast<unsigned char>((x / 8 + y / 8) % 2 ? 230 : 20);
    }
  }
  return pixels;
}

std::wstring Wide(const std::string& ansi) { return std::wstring(AsWide(AnsiToUtf16(ansi))); }

std::string FileBytes(const std::string& path) {
  std::ifstream in(Wide(path).c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Writer = bool (*)(const std::wstring&, const PageImage&, WriterScratch&);

TEST(ImageWriters, EveryFormatDecodesBackToTheSamePixels) {
  TestFolder folder;
  // One scratch for every image, as a page worker keeps it: large and small images in turn, tight
  // and gapped rows, images larger than the memory that gathers small pieces and rows larger too.
  WriterScratch scratch;
  struct Case {
    const char* name;
    Writer write;
    bool bgr;
    int width, height, stride;
    int worstError;
    double meanError;
  };
  // JPEG is lossy: its colour edges blur, but on average it stays close.
  const Case cases[] = {
      {"页.bmp", WriteBmp, true, 37, 23, 37 * 3, 0, 0},
      {"大.bmp", WriteBmp, true, 701, 613, 701 * 3, 0, 0},
      {"隔.bmp", WriteBmp, true, 37, 23, 37 * 3 + 5, 0, 0},
      {"宽.bmp", WriteBmp, true, 22001, 3, 22001 * 3, 0, 0},
      {"页.tif", WriteTiff, false, 37, 23, 37 * 3, 0, 0},
      {"大.tif", WriteTiff, false, 701, 613, 701 * 3, 0, 0},
      {"隔.tif", WriteTiff, false, 37, 23, 37 * 3 + 5, 0, 0},
      {"大.jpg", WriteJpeg, false, 701, 613, 701 * 3, 255, 12},
      {"页.jpg", WriteJpeg, false, 37, 23, 37 * 3, 255, 12},
      {"隔.jpg", WriteJpeg, false, 37, 23, 37 * 3 + 5, 255, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> pixels = Pattern(c.width, c.height, c.stride, c.bgr);
    std::vector<unsigned char> rgb = Pattern(c.width, c.height, c.width * 3, false);
    PageImage image{pixels.data(), c.width, c.height, c.stride, 96};
    std::wstring path = Wide(folder / c.name);
    ASSERT_TRUE(c.write(path, image, scratch));
    DecodedImage decoded = DecodeImage(path);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.width, c.width);
    ASSERT_EQ(decoded.height, c.height);
    int worst = 0;
    double total = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * c.width + x) * 3];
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
    EXPECT_LE(total / (static_cast<double>(c.width) * c.height * 3), c.meanError);
  }
}

// Only the pixels reach a file, in the order each format stores: the bitmap's rows bottom-up and
// padded with zeros, the TIFF's top-down after its header; the bitmap holds the resolution.
TEST(ImageWriters, UncompressedFilesHoldExactlyTheirRows) {
  TestFolder folder;
  WriterScratch scratch;
  const int width = 37, height = 23, stride = width * 3 + 5;
  std::vector<unsigned char> pixels = Pattern(width, height, stride, true);
  PageImage image{pixels.data(), width, height, stride, 300};
  ASSERT_TRUE(WriteBmp(Wide(folder / "a.bmp"), image, scratch));
  ASSERT_TRUE(WriteTiff(Wide(folder / "a.tif"), image, scratch));
  const std::string bmp = FileBytes(folder / "a.bmp");
  const std::string tif = FileBytes(folder / "a.tif");
  const size_t row = width * 3, padded = 112;
  ASSERT_EQ(bmp.size(), 54 + padded * height);
  ASSERT_GT(tif.size(), row * height);
  const size_t tifPixels = tif.size() - row * height;
  for (int y = 0; y < height; ++y) {
    std::string source(reinterpret_cast<const char*>(&pixels[static_cast<size_t>(y) * stride]), row);
    EXPECT_EQ(bmp.substr(54 + (height - 1 - y) * padded, padded), source + '\0') << y;
    EXPECT_EQ(tif.substr(tifPixels + y * row, row), source) << y;
  }
  // 300 dpi is 11811 dots per metre.
  EXPECT_EQ(static_cast<unsigned char>(bmp[38]) | static_cast<unsigned char>(bmp[39]) << 8, 11811);
}

// The JPEG files stay baseline at quality 90: a baseline frame marker and the standard luminance
// table scaled to 90 (its first entry 16 becomes 3).
TEST(ImageWriters, JpegIsBaselineAtQualityNinety) {
  TestFolder folder;
  WriterScratch scratch;
  std::vector<unsigned char> pixels = Pattern(64, 48, 64 * 3, false);
  PageImage image{pixels.data(), 64, 48, 64 * 3, 150};
  ASSERT_TRUE(WriteJpeg(Wide(folder / "q.jpg"), image, scratch));
  std::string jpg = FileBytes(folder / "q.jpg");
  ASSERT_GT(jpg.size(), 100u);
  size_t dqt = jpg.find("\xFF\xDB");
  ASSERT_NE(dqt, std::string::npos);
  EXPECT_EQ(jpg[dqt + 4], '\0');   // 8-bit table 0
  EXPECT_EQ(jpg[dqt + 5], '\3');
  EXPECT_NE(jpg.find("\xFF\xC0"), std::string::npos);
  EXPECT_EQ(jpg.find("\xFF\xC2"), std::string::npos);
  // JFIF density in dots per inch.
  EXPECT_EQ(jpg.substr(6, 5), std::string("JFIF\0", 5));
  EXPECT_EQ(jpg[13], '\1');
  EXPECT_EQ(static_cast<unsigned char>(jpg[14]) << 8 | static_cast<unsigned char>(jpg[15]), 150);
}

TEST(ImageWriters, UnwritablePathFailsAndLeavesNothing) {
  TestFolder folder;
  WriterScratch scratch;
  std::vector<unsigned char> pixels = Pattern(8, 8, 24, false);
  PageImage image{pixels.data(), 8, 8, 24, 72};
  std::wstring missing = Wide(folder / "no such folder\\page.bmp");
  EXPECT_FALSE(WriteBmp(missing, image, scratch));
  EXPECT_FALSE(WriteTiff(missing, image, scratch));
  EXPECT_FALSE(WriteJpeg(missing, image, scratch));
}

}  // namespace
