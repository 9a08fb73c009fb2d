#include "converter/long_image.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "controls/dib_bitmap.h"
#include "controls/image_codec.h"
#include "controls/png_encoder.h"
#include "controls/test_support.h"
#include "foundation/handles.h"
#include "standins/pdftest/decoded_image.h"
#include "tests/test_folder.h"

namespace {

struct Band {
  COLORREF colour;
  int width;   // from the left, in pixels; the rest of the row is the next band's
};

// A picture of vertical colour bands, as BMP file bytes.
ByteArray BandsBmp(int width, int height, const std::vector<Band>& bands) {
  DibBitmap bitmap;
  EXPECT_TRUE(bitmap.Create(width, height, 24));
  int left = 0;
  for (const Band& band : bands) {
    RECT area{left, 0, left + band.width, height};
    UniqueBrush brush(CreateSolidBrush(band.colour));
    FillRect(bitmap.GetMemoryDC(), &area, brush.get());
    left += band.width;
  }
  bitmap.CommitBits();
  return bitmap.ToBmpFileBytes();
}

// Writes a one-colour image file in the format of its extension.
std::string WriteImage(const std::string& path, int width, int height, COLORREF colour) {
  ByteArray bmp = BandsBmp(width, height, {{colour, width}});
  std::string extension = GetFileExtension(path);
  int encoder = extension == ".png" ? 5 : extension == ".jpg" ? 2 : extension == ".tif" ? 4 : 1;
  ByteArray encoded;
  EXPECT_EQ(ReencodeImage(bmp, encoder, {}, &encoded), 1);
  EXPECT_TRUE(WriteWholeFile(path, encoded));
  return path;
}

// An opaque PNG page as the rasteriser writes one: white, with a bar of the colour whose length
// tells the page.
void WritePage(const std::string& path, int width, int height, int page, COLORREF bar = RGB(0, 0, 0)) {
  ByteArray rows(static_cast<size_t>(width) * 4 * height, 0xFF);
  for (int y = height / 4; y < height / 4 + 10 && y < height; ++y) {
    for (int x = 0; x < std::min(width, 4 * page); ++x) {
      unsigned char* p = &rows[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = GetBValue(bar), p[1] = GetGValue(bar), p[2] = GetRValue(bar);
    }
  }
  ByteArray png;
  ASSERT_TRUE(EncodeBgrxPng(rows.data(), width, height, width * 4, &png));
  ASSERT_TRUE(WriteWholeFile(path, png));
}

std::string PageName(const std::string& folder, int page, const char* extension = "png") {
  char name[32];
  snprintf(name, sizeof name, "\\a_%04d.%s", page, extension);
  return folder + name;
}

// Merges the PNG pages into resultBase + ".png": the process's peak working set grows by less
// than boundMb over what it held before, and the image is width x height.
void ExpectPngMergeWithin(const std::string& pages, const std::string& resultBase, size_t boundMb, int width,
                          int height) {
  PROCESS_MEMORY_COUNTERS before{}, after{};
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
  ASSERT_TRUE(MergeLongImage("png", pages, resultBase));
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after));
  EXPECT_LT(after.PeakWorkingSetSize, before.WorkingSetSize + (boundMb << 20))
      << before.WorkingSetSize << " " << after.PeakWorkingSetSize;
  ByteArray png;
  ASSERT_TRUE(ReadFileBytes(resultBase + ".png", &png));
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ((png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19]), width);
  EXPECT_EQ((png[20] << 24 | png[21] << 16 | png[22] << 8 | png[23]), height);
}

DecodedImage Decode(const std::string& path) { return DecodeImage(AsWide(AnsiToUtf16(path))); }

DecodedImage DecodeBytes(const ByteArray& bytes) {
  TestFolder t;
  std::string path = t / "decoded.bmp";
  EXPECT_TRUE(WriteWholeFile(path, bytes));
  return Decode(path);
}

// Within the loss a JPEG may bring.
bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) < 24 && std::abs(GetGValue(a) - GetGValue(b)) < 24 &&
         std::abs(GetBValue(a) - GetBValue(b)) < 24;
}

constexpr COLORREF kRed = RGB(220, 30, 30);
constexpr COLORREF kGreen = RGB(30, 200, 40);
constexpr COLORREF kBlue = RGB(20, 40, 210);
constexpr COLORREF kGrey = RGB(128, 128, 128);

}  // namespace

TEST(LongImage, EncoderNumbersAndPathsWithoutExtension) {
  const struct {
    const char* format;
    int encoder;
  } encoders[] = {{"bmp", 1}, {"jpg", 2}, {"gif", 3}, {"tif", 4}, {"png", 5},
                  {"PNG", 0}, {"tiff", 0}, {"jpeg", 0}, {"", 0}};
  for (const auto& c : encoders) EXPECT_EQ(EncoderNumberForFormat(c.format), c.encoder) << c.format;
  const struct {
    const char* path;
    const char* expected;
  } paths[] = {{"Q:\\docs\\a.pdf", "Q:\\docs\\a"},
               {"Q:\\docs\\报告.v2.png", "Q:\\docs\\报告.v2"},
               {"Q:\\docs\\name", "Q:\\docs\\name"},
               {"Q:\\表\\a.bmp", "Q:\\表\\a"}};
  for (const auto& c : paths) EXPECT_EQ(PathWithoutExtension(c.path), c.expected) << c.path;
}

TEST(LongImage, ScaledPictureAveragesOrCopies) {
  ByteArray bands = BandsBmp(40, 20, {{kRed, 20}, {kBlue, 20}});
  DecodedImage half = DecodeBytes(LoadScaledPicture(bands, 20, 10, true));
  ASSERT_TRUE(half.ok);
  EXPECT_EQ(half.width, 20);
  EXPECT_EQ(half.height, 10);
  EXPECT_TRUE(Near(half.At(2, 5), kRed));
  EXPECT_TRUE(Near(half.At(17, 5), kBlue));

  DecodedImage wide = DecodeBytes(LoadScaledPicture(bands, 80, 5));
  ASSERT_TRUE(wide.ok);
  EXPECT_EQ(wide.width, 80);
  EXPECT_EQ(wide.height, 5);
  EXPECT_EQ(wide.At(0, 2), kRed);
  EXPECT_EQ(wide.At(37, 2), kRed);
  EXPECT_EQ(wide.At(43, 2), kBlue);
  EXPECT_EQ(wide.At(79, 2), kBlue);

  DecodedImage same = DecodeBytes(LoadScaledPicture(bands, 40, 20, true));
  ASSERT_TRUE(same.ok);
  EXPECT_EQ(same.At(19, 0), kRed);
  EXPECT_EQ(same.At(20, 19), kBlue);

  EXPECT_TRUE(LoadScaledPicture(BytesOf("not an image"), 10, 10).empty());
  EXPECT_TRUE(LoadScaledPicture(bands, 0, 10).empty());
}

// Cells fill column by column; a grid is only made when every cell has a picture that decodes and
// the canvas fits.
TEST(LongImage, GridFillsColumnsFirstAndOnlyWhenComplete) {
  TestFolder t;
  TextArray files{WriteImage(t / "1.png", 10, 8, kRed), WriteImage(t / "2.png", 10, 8, kGreen),
                  WriteImage(t / "3.png", 30, 4, kBlue), WriteImage(t / "4.png", 10, 8, kGrey)};
  DecodedImage grid = DecodeBytes(ComposeImageGrid(files, 2, 2, 10, 8));
  ASSERT_TRUE(grid.ok);
  EXPECT_EQ(grid.width, 20);
  EXPECT_EQ(grid.height, 16);
  EXPECT_EQ(grid.At(5, 4), kRed);
  EXPECT_EQ(grid.At(5, 12), kGreen);
  EXPECT_EQ(grid.At(15, 4), kBlue);
  EXPECT_EQ(grid.At(15, 12), kGrey);

  EXPECT_TRUE(ComposeImageGrid({files[0], files[1], files[2]}, 2, 2, 10, 8).empty());
  std::string broken = t.Write("broken.png", "\x89PNG but not really");
  EXPECT_TRUE(ComposeImageGrid({files[0], broken}, 1, 2, 10, 8).empty());
  EXPECT_TRUE(ComposeImageGrid({files[0], t / "missing.png"}, 1, 2, 10, 8).empty());
  // Larger than kMaxCanvasBytes: refused before anything is drawn.
  TextArray many(64, files[0]);
  EXPECT_TRUE(ComposeImageGrid(many, 1, 64, 2480, 3508).empty());
}

// Pages stack in the text order of their names, each stretched to the first page's size; the
// result is the only file written, beside the page folder.
TEST(LongImage, MergeStacksPagesInNameOrder) {
  const struct {
    const char* format;
    const char* extension;
    bool exact;
  } cases[] = {{"png", ".png", true}, {"bmp", ".bmp", true}, {"tif", ".tiff", true}, {"jpg", ".jpg", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    TestFolder t;
    std::string pages = t.MakeFolder("pages");
    std::string ext = std::string(".") + c.format;
    WriteImage(pages + "\\p1" + ext, 30, 20, kRed);
    WriteImage(pages + "\\p10" + ext, 30, 20, kGreen);
    WriteImage(pages + "\\p2" + ext, 60, 10, kBlue);
    ASSERT_TRUE(MergeLongImage(c.format, pages, t / "长图"));
    DecodedImage merged = Decode(t / (std::string("长图") + c.extension));
    ASSERT_TRUE(merged.ok);
    EXPECT_EQ(merged.width, 30);
    EXPECT_EQ(merged.height, 60);
    const COLORREF order[] = {kRed, kGreen, kBlue};
    for (int k = 0; k < 3; ++k) {
      COLORREF seen = merged.At(15, 20 * k + 10);
      EXPECT_TRUE(c.exact ? seen == order[k] : Near(seen, order[k])) << k;
    }
    TextArray beside;
    FindFiles(t.path(), "*", &beside);
    EXPECT_EQ(beside, TextArray{std::string("长图") + c.extension});
  }
}

// Many pages of the first page's size, as the rasteriser writes them, each land whole in their own
// band: the first and last rows and columns of every page are checked. A page with an alpha
// channel and one of twice the size (averaged down) go the picture route among them.
TEST(LongImage, MergePlacesEveryPageWhole) {
  TestFolder t;
  std::string pages = t.MakeFolder("pages");
  const int kPages = 13;
  std::vector<COLORREF> left, right;
  for (int p = 1; p <= kPages; ++p) {
    COLORREF l = RGB(10 * p, 250 - 9 * p, 40 + 3 * p), r = RGB(255 - 7 * p, 5 * p, 200 - 11 * p);
    left.push_back(l);
    right.push_back(r);
    char name[32];
    snprintf(name, sizeof name, "\\a_%04d.png", p);
    if (p == 5) {   // opaque, but stored with an alpha channel
      uint32_t argbLeft = 0xFF000000u | GetRValue(l) << 16 | GetGValue(l) << 8 | GetBValue(l);
      uint32_t argbRight = 0xFF000000u | GetRValue(r) << 16 | GetGValue(r) << 8 | GetBValue(r);
      ASSERT_TRUE(WriteWholeFile(pages + name, testing_support::MakePng(31, 21, [&](int x, int) {
        return x < 15 ? argbLeft : argbRight;
      })));
    } else {
      // Page 9 has twice the size and is scaled down to the cell.
      int scale = p == 9 ? 2 : 1;
      ByteArray bmp = BandsBmp(31 * scale, 21 * scale, {{l, 15 * scale}, {r, 16 * scale}});
      ByteArray png;
      ASSERT_EQ(ReencodeImage(bmp, 5, {}, &png), 1);
      ASSERT_TRUE(WriteWholeFile(pages + name, png));
    }
  }
  ASSERT_TRUE(MergeLongImage("png", pages, t / "long"));
  DecodedImage merged = Decode(t / "long.png");
  ASSERT_TRUE(merged.ok);
  ASSERT_EQ(merged.width, 31);
  ASSERT_EQ(merged.height, 21 * kPages);
  for (int p = 0; p < kPages; ++p) {
    SCOPED_TRACE(p + 1);
    for (int y : {21 * p + 1, 21 * p + 19}) {
      EXPECT_EQ(merged.At(1, y), left[p]) << y;
      EXPECT_EQ(merged.At(13, y), left[p]) << y;
      EXPECT_EQ(merged.At(17, y), right[p]) << y;
      EXPECT_EQ(merged.At(30, y), right[p]) << y;
    }
    for (int y : {21 * p, 21 * p + 20}) {
      EXPECT_EQ(merged.At(0, y), left[p]) << y;
      EXPECT_EQ(merged.At(30, y), right[p]) << y;
    }
  }
}

TEST(LongImage, MergeFailsWithoutWritingAFile) {
  TestFolder t;
  std::string empty = t.MakeFolder("empty");
  EXPECT_FALSE(MergeLongImage("png", empty, t / "empty"));
  std::string broken = t.MakeFolder("broken");
  WriteImage(broken + "\\a_0001.png", 30, 20, kRed);
  t.Write("broken\\a_0002.png", "not a picture");
  EXPECT_FALSE(MergeLongImage("png", broken, t / "broken"));
  std::string other = t.MakeFolder("other");
  WriteImage(other + "\\a_0001.png", 30, 20, kRed);
  EXPECT_FALSE(MergeLongImage("gif", other, t / "other"));
  // A damaged page among many that decode in parallel.
  std::string many = t.MakeFolder("many");
  for (int p = 1; p <= 12; ++p) {
    char name[32];
    snprintf(name, sizeof name, "\\a_%04d.png", p);
    std::string path = WriteImage(many + name, 30, 20, kGreen);
    if (p == 7) {
      ByteArray bytes;
      ASSERT_TRUE(ReadFileBytes(path, &bytes));
      bytes.resize(bytes.size() - 20);   // its last image data and end are missing
      ASSERT_TRUE(WriteWholeFile(path, bytes));
    }
  }
  EXPECT_FALSE(MergeLongImage("png", many, t / "many"));
  // Taller than a JPEG can be (65,500 rows as libjpeg writes it); the same pages make a PNG.
  std::string tall = t.MakeFolder("tall");
  for (int p = 1; p <= 3; ++p) WritePage(PageName(tall, p), 8, 22000, p);
  EXPECT_FALSE(MergeLongImage("jpg", tall, t / "tall"));
  // A stop request ends the merge.
  std::atomic<bool> stop{true};
  EXPECT_FALSE(MergeLongImage("png", tall, t / "stopped", &stop));
  TextArray beside;
  FindFiles(t.path(), "*", &beside);
  EXPECT_TRUE(beside.empty());
  ASSERT_TRUE(MergeLongImage("png", tall, t / "tall"));
  FindFiles(t.path(), "*", &beside);
  EXPECT_EQ(beside, TextArray{"tall.png"});
}

// An existing file of the result's name, the user's or an earlier run's, is never replaced: the
// first free " - n" name is taken.
TEST(LongImage, MergeTakesTheFirstFreeName) {
  TestFolder t;
  std::string pages = t.MakeFolder("pages");
  for (int p = 1; p <= 2; ++p) WriteImage(PageName(pages, p, "jpg"), 30, 20, p == 1 ? kRed : kBlue);
  t.Write("scan.jpg", "the user's");
  t.Write("scan - 2.jpg", "also the user's");
  t.MakeFolder("scan - 3.jpg");
  ASSERT_TRUE(MergeLongImage("jpg", pages, t / "scan"));
  EXPECT_EQ(ReadWholeFile(t / "scan.jpg"), "the user's");
  EXPECT_EQ(ReadWholeFile(t / "scan - 2.jpg"), "also the user's");
  DecodedImage merged = Decode(t / "scan - 4.jpg");
  ASSERT_TRUE(merged.ok);
  EXPECT_EQ(merged.height, 40);
  EXPECT_TRUE(Near(merged.At(15, 30), kBlue));
  ASSERT_TRUE(MergeLongImage("jpg", pages, t / "scan"));
  EXPECT_TRUE(Decode(t / "scan - 5.jpg").ok);
  TextArray beside;
  FindFiles(t.path(), "*", &beside);
  SortTextArray(beside);
  EXPECT_EQ(beside, (TextArray{"scan - 2.jpg", "scan - 4.jpg", "scan - 5.jpg", "scan.jpg"}));
}

// Pages of black text give a grey PNG; a page in colour, however late, gives an RGB PNG whose every
// page is as it was.
TEST(LongImage, PngIsGreyOnlyWhenEveryPageIs) {
  for (int colourPage : {0, 1, 9}) {
    SCOPED_TRACE(colourPage);
    TestFolder t;
    std::string pages = t.MakeFolder("pages");
    for (int p = 1; p <= 9; ++p) WritePage(PageName(pages, p), 50, 40, p, p == colourPage ? kRed : RGB(0, 0, 0));
    ASSERT_TRUE(MergeLongImage("png", pages, t / "long"));
    ByteArray png;
    ASSERT_TRUE(ReadFileBytes(t / "long.png", &png));
    ASSERT_GT(png.size(), 25u);
    EXPECT_EQ(png[25], colourPage ? 2 : 0);   // colour type: RGB or grey
    DecodedImage merged = Decode(t / "long.png");
    ASSERT_TRUE(merged.ok);
    ASSERT_EQ(merged.height, 360);
    for (int p = 1; p <= 9; ++p) {
      EXPECT_EQ(merged.DarkRun(40 * (p - 1) + 12), 4 * p) << p;
      EXPECT_EQ(merged.At(0, 40 * (p - 1) + 12), p == colourPage ? kRed : RGB(0, 0, 0)) << p;
      EXPECT_EQ(merged.At(49, 40 * (p - 1) + 39), RGB(255, 255, 255)) << p;
    }
  }
}

// Many pages of A4 at 150 dpi (a canvas of them would take 700 MB) merge with a few pages in
// memory: the process's peak grows by far less than the image.
TEST(LongImage, ManyPagesMergeInBoundedMemory) {
  TestFolder t;
  std::string pages = t.MakeFolder("pages");
  const int kPages = 80, kWidth = 1240, kHeight = 1754;
  for (int p = 1; p <= kPages; ++p) WritePage(PageName(pages, p), kWidth, kHeight, p);
  ExpectPngMergeWithin(pages, t / "long", 160, kWidth, kHeight * kPages);
}

// Pages of another size than the first go through the picture route, which holds several copies
// of a page while it decodes: however many threads the merge has, memory stays within a few pages.
TEST(LongImage, PagesOfAnotherSizeMergeInBoundedMemory) {
  TestFolder t;
  std::string pages = t.MakeFolder("pages");
  const int kPages = 20, kWidth = 1240, kHeight = 1754;
  WritePage(PageName(pages, 1), kWidth, kHeight, 1);
  for (int p = 2; p <= kPages; ++p) WritePage(PageName(pages, p), kWidth + 60, kHeight + 80, p);
  ExpectPngMergeWithin(pages, t / "long", 360, kWidth, kHeight * kPages);
}

namespace {

// The colour of row y of page p of the large pages below: flat in blocks of 64 rows (JPEG keeps
// them), different from block to block and page to page, so that a band out of place shows.
COLORREF LargePageColour(int page, int y) {
  int block = y / 64;
  return RGB((block * 37 + page * 80) % 256, (block * 91 + 30) % 256, (page * 60 + block * 13) % 256);
}

// A large page as the rasteriser writes it in the format of the extension: an opaque PNG, a
// baseline JPEG, a 24-bit bottom-up BMP, an uncompressed TIFF in one strip.
void WriteLargePage(const std::string& path, int width, int height, int page) {
  std::string extension = GetFileExtension(path);
  const size_t row24 = static_cast<size_t>(width) * 3;
  if (extension == ".tif") {
    ByteArray tiff(8 + 2 + 9 * 12 + 4 + 6, 0);
    auto put = [&](size_t at, unsigned value, int bytes) {
      for (int i = 0; i < bytes; ++i) tiff[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    const unsigned bits = 8 + 2 + 9 * 12 + 4, data = bits + 6;
    tiff[0] = tiff[1] = 'I';
    put(2, 42, 2);
    put(4, 8, 4);
    put(8, 9, 2);
    const unsigned fields[9][4] = {{256, 4, 1, static_cast<unsigned>(width)}, {257, 4, 1, static_cast<unsigned>(height)},
                                   {258, 3, 3, bits}, {259, 3, 1, 1}, {262, 3, 1, 2}, {273, 4, 1, data},
                                   {277, 3, 1, 3}, {278, 4, 1, static_cast<unsigned>(height)},
                                   {279, 4, 1, static_cast<unsigned>(row24 * height)}};
    for (int i = 0; i < 9; ++i) {
      put(10 + i * 12, fields[i][0], 2);
      put(12 + i * 12, fields[i][1], 2);
      put(14 + i * 12, fields[i][2], 4);
      put(18 + i * 12, fields[i][3], fields[i][1] == 3 && fields[i][2] == 1 ? 2 : 4);
    }
    for (int i = 0; i < 3; ++i) put(bits + 2 * i, 8, 2);
    for (int y = 0; y < height; ++y) {
      COLORREF c = LargePageColour(page, y);
      for (int x = 0; x < width; ++x) {
        tiff.push_back(GetRValue(c));
        tiff.push_back(GetGValue(c));
        tiff.push_back(GetBValue(c));
      }
    }
    ASSERT_TRUE(WriteWholeFile(path, tiff));
    return;
  }
  if (extension == ".png") {
    ByteArray rows(static_cast<size_t>(width) * 4 * height, 0xFF);
    for (int y = 0; y < height; ++y) {
      COLORREF c = LargePageColour(page, y);
      for (int x = 0; x < width; ++x) {
        unsigned char* at = &rows[(static_cast<size_t>(y) * width + x) * 4];
        at[0] = GetBValue(c), at[1] = GetGValue(c), at[2] = GetRValue(c);
      }
    }
    ByteArray png;
    ASSERT_TRUE(EncodeBgrxPng(rows.data(), width, height, width * 4, &png));
    ASSERT_TRUE(WriteWholeFile(path, png));
    return;
  }
  DibBitmap bitmap;
  ASSERT_TRUE(bitmap.Create(width, height, 24));
  for (int y = 0; y < height; y += 64) {
    RECT area{0, y, width, std::min(height, y + 64)};
    UniqueBrush brush(CreateSolidBrush(LargePageColour(page, y)));
    FillRect(bitmap.GetMemoryDC(), &area, brush.get());
  }
  bitmap.CommitBits();
  ByteArray bmp = bitmap.ToBmpFileBytes();
  ByteArray encoded;
  if (extension == ".bmp") {
    encoded = std::move(bmp);
  } else {
    ASSERT_EQ(ReencodeImage(bmp, 2, {}, &encoded), 1);
  }
  ASSERT_TRUE(WriteWholeFile(path, encoded));
}

}  // namespace

// Pages whose 32-bit rows (102 MB each) pass the page buffers are read and written a band of rows
// at a time: the pages keep their rows in order (bottom band first for BMP, whose file keeps its
// rows bottom-up), and the merge's working set, sampled while it runs, grows by far less than one
// page (decoded whole, a page alone would take 102 MB, and its BMP or TIFF file 76 MB more): the
// long image's size comes from the first page's header in every format, the band buffer and the
// encoder's own buffers are all it holds.
void ExpectLargePagesMergeInBands(const char* format) {
  const int kWidth = 5200, kHeight = 4900, kPages = 2;
  TestFolder t;
  std::string pages = t.MakeFolder("pages");
  for (int p = 1; p <= kPages; ++p) WriteLargePage(PageName(pages, p, format), kWidth, kHeight, p);
  PROCESS_MEMORY_COUNTERS before{};
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
  std::atomic<bool> merging{true};
  size_t largest = before.WorkingSetSize;
  std::thread sampler([&] {
    while (merging) {
      PROCESS_MEMORY_COUNTERS now{};
      if (GetProcessMemoryInfo(GetCurrentProcess(), &now, sizeof now)) {
        largest = std::max<size_t>(largest, now.WorkingSetSize);
      }
      Sleep(5);
    }
  });
  bool merged = MergeLongImage(format, pages, t / "long");
  merging = false;
  sampler.join();
  ASSERT_TRUE(merged);
  EXPECT_LT(largest, before.WorkingSetSize + (64u << 20)) << before.WorkingSetSize << " " << largest;
  std::printf("merge working set grew by %.0f MB (%s)\n", (largest - before.WorkingSetSize) / 1048576.0, format);
  std::string result = t / (std::string("long.") + (std::string(format) == "tif" ? "tiff" : format));
  DecodedImage image = Decode(result);
  ASSERT_TRUE(image.ok) << result;
  ASSERT_EQ(image.width, kWidth);
  ASSERT_EQ(image.height, kHeight * kPages);
  for (int p = 1; p <= kPages; ++p) {
    for (int y = 32; y < kHeight; y += 64 * 5) {
      for (int x : {0, kWidth / 2, kWidth - 1}) {
        COLORREF got = image.At(x, kHeight * (p - 1) + y), expected = LargePageColour(p, y);
        EXPECT_TRUE(Near(got, expected)) << "page " << p << " row " << y << " column " << x;
      }
    }
  }
}

TEST(LongImage, PngPagesLargerThanThePageBuffersMergeInBands) { ExpectLargePagesMergeInBands("png"); }
TEST(LongImage, JpegPagesLargerThanThePageBuffersMergeInBands) { ExpectLargePagesMergeInBands("jpg"); }
TEST(LongImage, BmpPagesLargerThanThePageBuffersMergeInBands) { ExpectLargePagesMergeInBands("bmp"); }
TEST(LongImage, TiffPagesLargerThanThePageBuffersMergeInBands) { ExpectLargePagesMergeInBands("tif"); }
