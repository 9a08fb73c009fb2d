#include "standins/pdf/image_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/text.h"
#include "standins/pdfkit/pdf_document.h"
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

struct PageImage {
  const unsigned char* samples;
  int width, height;
  std::ptrdiff_t stride;
  int dpi;
};

// Writes the image in bands of bandRows rows (0: whole), in the order the format takes them.
bool WritePage(const char* format, const std::wstring& path, const PageImage& image, WriterScratch& scratch,
               int bandRows = 0) {
  static ContextPtr ctx = NewRendererContext();
  PageFileSpec spec{Wide(format), image.width, image.height, image.dpi};
  std::unique_ptr<PageFileWriter> writer = StartPageFile(ctx.get(), path, spec, scratch);
  if (!writer) return false;
  if (bandRows <= 0) bandRows = image.height;
  const int bands = (image.height - 1) / bandRows + 1;
  for (int i = 0; i < bands; ++i) {
    const int band = BandsBottomUp(spec.format) ? bands - 1 - i : i;
    const int top = band * bandRows, rows = std::min(bandRows, image.height - top);
    if (!writer->WriteBand(image.samples + top * image.stride, rows, image.stride)) return false;
  }
  return writer->Finish();
}

TEST(ImageWriters, EveryFormatDecodesBackToTheSamePixels) {
  TestFolder folder;
  // One scratch for every image, as a page worker keeps it: large and small images in turn, tight
  // and gapped rows, images larger than the memory that gathers small pieces and rows larger too.
  WriterScratch scratch;
  struct Case {
    const char* name;
    const char* format;
    bool bgr;
    int width, height, stride;
    int worstError;
    double meanError;
  };
  // JPEG is lossy: its colour edges blur, but on average it stays close.
  const Case cases[] = {
      {"页.bmp", "bmp", true, 37, 23, 37 * 3, 0, 0},
      {"大.bmp", "bmp", true, 701, 613, 701 * 3, 0, 0},
      {"隔.bmp", "bmp", true, 37, 23, 37 * 3 + 5, 0, 0},
      {"宽.bmp", "bmp", true, 22001, 3, 22001 * 3, 0, 0},
      {"页.tif", "tif", false, 37, 23, 37 * 3, 0, 0},
      {"大.tif", "tif", false, 701, 613, 701 * 3, 0, 0},
      {"隔.tif", "tif", false, 37, 23, 37 * 3 + 5, 0, 0},
      {"大.jpg", "jpg", false, 701, 613, 701 * 3, 255, 12},
      {"页.jpg", "jpg", false, 37, 23, 37 * 3, 255, 12},
      {"隔.jpg", "jpg", false, 37, 23, 37 * 3 + 5, 255, 12},
      {"页.png", "png", false, 37, 23, 37 * 3, 0, 0},
      {"大.png", "png", false, 701, 613, 701 * 3, 0, 0},
      {"隔.png", "png", false, 37, 23, 37 * 3 + 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> pixels = Pattern(c.width, c.height, c.stride, c.bgr);
    std::vector<unsigned char> rgb = Pattern(c.width, c.height, c.width * 3, false);
    PageImage image{pixels.data(), c.width, c.height, c.stride, 96};
    std::wstring path = Wide(folder / c.name);
    ASSERT_TRUE(WritePage(c.format, path, image, scratch));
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
  ASSERT_TRUE(WritePage("bmp", Wide(folder / "a.bmp"), image, scratch));
  ASSERT_TRUE(WritePage("tif", Wide(folder / "a.tif"), image, scratch));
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
  ASSERT_TRUE(WritePage("jpg", Wide(folder / "q.jpg"), image, scratch));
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
  for (const char* format : {"bmp", "tif", "jpg", "png"}) {
    EXPECT_FALSE(WritePage(format, missing, image, scratch)) << format;
  }
}

// A page written in bands of any height, the last band short or not, is the same file as the page
// written whole: the same bytes, except that a PNG's compressed data may be cut into chunks at
// other places (its pixels are the same).
TEST(ImageWriters, BandsOfAnyHeightMakeTheSameFile) {
  TestFolder folder;
  WriterScratch scratch;
  const int width = 45, height = 31, stride = width * 3 + 2;
  for (const char* format : {"bmp", "tif", "jpg", "png"}) {
    SCOPED_TRACE(format);
    std::vector<unsigned char> pixels = Pattern(width, height, stride, std::string(format) == "bmp");
    PageImage image{pixels.data(), width, height, stride, 200};
    const std::string whole = folder / (std::string("whole.") + format);
    ASSERT_TRUE(WritePage(format, Wide(whole), image, scratch));
    DecodedImage reference = DecodeImage(Wide(whole));
    ASSERT_TRUE(reference.ok);
    for (int bandRows : {1, 2, 7, 30, 31}) {
      SCOPED_TRACE(bandRows);
      const std::string banded = folder / (std::to_string(bandRows) + "." + format);
      ASSERT_TRUE(WritePage(format, Wide(banded), image, scratch, bandRows));
      if (std::string(format) != "png") {
        EXPECT_TRUE(FileBytes(banded) == FileBytes(whole));
      }
      DecodedImage decoded = DecodeImage(Wide(banded));
      ASSERT_TRUE(decoded.ok);
      EXPECT_TRUE(decoded.pixels == reference.pixels);
    }
  }
}

// Rows missing at the end, or more rows than the page has, fail the file and leave nothing.
TEST(ImageWriters, AFileWithRowsMissingOrTooManyFails) {
  TestFolder folder;
  WriterScratch scratch;
  static ContextPtr ctx = NewRendererContext();
  std::vector<unsigned char> pixels = Pattern(8, 9, 24, false);
  for (const char* format : {"bmp", "tif", "jpg", "png"}) {
    SCOPED_TRACE(format);
    PageFileSpec spec{Wide(format), 8, 9, 72};
    std::wstring path = Wide(folder / (std::string("short.") + format));
    std::unique_ptr<PageFileWriter> writer = StartPageFile(ctx.get(), path, spec, scratch);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->WriteBand(pixels.data(), 8, 24));
    EXPECT_FALSE(writer->Finish());
    writer.reset();
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    writer = StartPageFile(ctx.get(), path, spec, scratch);
    ASSERT_TRUE(writer);
    EXPECT_FALSE(writer->WriteBand(pixels.data(), 10, 24));
    writer.reset();
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

// What each format holds is known before a page is drawn: JPEG up to 65,500 pixels a side, BMP
// and TIFF up to 4 GB (an A2 page at 1000 dpi, 16,535 x 23,386 pixels, takes 1.16 GB), PNG any.
TEST(ImageWriters, EachFormatHoldsWhatItsFileCan) {
  struct Case {
    const char* format;
    int width, height;
    bool holds;
  };
  const Case cases[] = {
      {"jpg", 65500, 65500, true},   {"jpg", 65501, 10, false},      {"jpg", 10, 65501, false},
      {"jpg", 16535, 23386, true},   {"bmp", 16535, 23386, true},    {"tif", 16535, 23386, true},
      {"png", 16535, 23386, true},   {"bmp", 33110, 46811, false},   {"tif", 33110, 46811, false},
      {"png", 33110, 46811, true},   {"bmp", 37837, 37837, true},    {"bmp", 37838, 37838, false},
      {"tif", 37837, 37837, true},   {"tif", 37838, 37838, false},   {"png", 0, 5, false},
  };
  for (const Case& c : cases) {
    PageFileSpec spec{Wide(c.format), c.width, c.height, 1000};
    EXPECT_EQ(PageFormatHolds(spec), c.holds) << c.format << " " << c.width << " x " << c.height;
  }
}

}  // namespace
