// pdf.exe run as the converter runs it: a quoted program path, the access code with the password
// after a ",", quoted paths, then format, resolution and page range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "build_settings.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/process.h"
#include "foundation/text.h"
#include "standins/pdf/jpeg_encode.h"
#include "standins/pdf/page_render.h"
#include "standins/pdfkit/pdf_document.h"
#include "standins/pdftest/cjk_text_fixtures.h"
#include "standins/pdftest/decoded_image.h"
#include "standins/pdftest/encrypted_copy.h"
#include "standins/pdftest/jpx_encode.h"
#include "standins/pdftest/pdf_fixtures.h"
#include "standins/pdftest/run_program.h"
#include "tests/test_folder.h"

namespace {

std::wstring Wide(const std::string& ansi) { return std::wstring(AsWide(AnsiToUtf16(ansi))); }

struct Request {
  std::string code = QH_RASTERISER_ACCESS_CODE;
  std::string password;   // sent quoted after the ","
  std::string pdf;
  std::string outputBase;
  std::string format = "png";
  int dpi = 72;
  int first = 1;
  int last = 1;
};

// The first argument is quoted as the converter quotes it: as a whole, by the standard rules.
ProgramResult Rasterise(const Request& r) {
  std::string first = r.password.empty() ? r.code : r.code + "," + r.password;
  std::string line = QuoteArgument(first) + " \"" + r.pdf + "\" \"" + r.outputBase + "\" " + r.format + " " +
                     std::to_string(r.dpi) + " " + std::to_string(r.first) + " " + std::to_string(r.last);
  return RunProgram(L"\"" + ProgramBesideTests(L"pdf.exe") + L"\" " + Wide(line));
}

// Page files in the folder, in the text order the converter's merges use.
TextArray PageFiles(const std::string& folder, const std::string& pattern = "*") {
  TextArray names;
  FindFiles(folder, pattern, &names, true, false, false);
  SortTextArray(names);
  return names;
}

// The page number a rendered page shows: the length of its bar in page-number steps.
int PageShown(const DecodedImage& image, int dpi) {
  int row = static_cast<int>((kBarTop + kBarHeight / 2) * dpi / 72);
  double step = kBarStep * dpi / 72.0;
  return static_cast<int>(image.DarkRun(row) / step + 0.5);
}

class Rasteriser : public testing::Test {
 protected:
  std::string MakePdf(const std::string& name, const PdfFixture& fixture) {
    std::string path = folder_ / name;
    EXPECT_TRUE(MakeTestPdf(path, fixture));
    return path;
  }
  std::string OutFolder(const std::string& name) {
    std::string path = folder_.MakeFolder(name);
    if (!EndsWithBackslash(path)) path += "\\";
    return path;
  }
  TestFolder folder_;
};

TEST_F(Rasteriser, EveryFormatIsARealImageOfTheRightPage) {
  PdfFixture fixture;
  fixture.pages = 3;
  std::string pdf = MakePdf("three.pdf", fixture);
  struct Case {
    const char* format;
    int dpi;
  };
  for (const Case& c : {Case{"png", 72}, Case{"jpg", 72}, Case{"bmp", 72}, Case{"tif", 72}, Case{"png", 144}}) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.dpi));
    std::string out = OutFolder(std::string(c.format) + std::to_string(c.dpi));
    Request r;
    r.pdf = pdf;
    r.outputBase = out + "three";
    r.format = c.format;
    r.dpi = c.dpi;
    r.last = 3;
    ProgramResult result = Rasterise(r);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.output, "success");
    TextArray files = PageFiles(out);
    ASSERT_EQ(files.size(), 3u);
    for (int page = 1; page <= 3; ++page) {
      const std::string& file = files[page - 1];
      EXPECT_EQ(GetFileExtension(file), std::string(".") + c.format);
      EXPECT_EQ(GetFileName(file, false).rfind("three", 0), 0u) << file;
      DecodedImage image = DecodeImage(Wide(file));
      ASSERT_TRUE(image.ok) << file;
      EXPECT_EQ(image.width, 200 * c.dpi / 72);
      EXPECT_EQ(image.height, 200 * c.dpi / 72);
      EXPECT_FALSE(image.Dark(2, 2));
      EXPECT_EQ(PageShown(image, c.dpi), page);
    }
  }
}

// Pages of three shapes in turn, more of them than there are workers, so that workers draw pages
// into memory that pages of another shape used before. Every page keeps its own size in every
// format; the lossless formats hold the very same pixels and the JPEG files nearly the same.
TEST_F(Rasteriser, PagesOfDifferentShapesInEveryFormat) {
  PdfFixture fixture;
  fixture.pages = 20;
  fixture.pageSizes = {{300, 200}, {200, 300}, {250, 250}};
  std::string pdf = MakePdf("shapes.pdf", fixture);
  const int dpi = 108;
  std::vector<DecodedImage> reference;
  for (const char* format : {"png", "bmp", "tif", "jpg"}) {
    SCOPED_TRACE(format);
    std::string out = OutFolder(format);
    Request r;
    r.pdf = pdf;
    r.outputBase = out + "shapes";
    r.format = format;
    r.dpi = dpi;
    r.last = fixture.pages;
    ASSERT_EQ(Rasterise(r).output, "success");
    TextArray files = PageFiles(out);
    ASSERT_EQ(files.size(), static_cast<size_t>(fixture.pages));
    for (int page = 1; page <= fixture.pages; ++page) {
      SCOPED_TRACE(page);
      DecodedImage image = DecodeImage(Wide(files[page - 1]));
      ASSERT_TRUE(image.ok);
      const PageSize& size = fixture.pageSizes[(page - 1) % fixture.pageSizes.size()];
      EXPECT_EQ(image.width, static_cast<int>(size.width) * dpi / 72);
      EXPECT_EQ(image.height, static_cast<int>(size.height) * dpi / 72);
      EXPECT_EQ(PageShown(image, dpi), page);
      if (reference.size() < static_cast<size_t>(fixture.pages)) {
        reference.push_back(std::move(image));
        continue;
      }
      const DecodedImage& png = reference[page - 1];
      ASSERT_EQ(image.pixels.size(), png.pixels.size());
      if (std::string(format) != "jpg") {
        EXPECT_TRUE(image.pixels == png.pixels);
        continue;
      }
      double error = 0;
      for (size_t i = 0; i < png.pixels.size(); ++i) {
        COLORREF a = image.pixels[i], b = png.pixels[i];
        error += std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
                 std::abs(GetBValue(a) - GetBValue(b));
      }
      EXPECT_LT(error / (png.pixels.size() * 3), 4.0);
    }
  }
}

// The rows of a 24-bit bottom-up BMP file read one at a time, straight from the file: a page too
// large to decode whole in a test's time.
class BmpFileRows {
 public:
  BmpFileRows(const std::string& path, int width, int height)
      : file_(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)),
        height_(height),
        rowBytes_((static_cast<size_t>(width) * 3 + 3) & ~size_t{3}) {}
  unsigned long long ExpectedSize() const { return 54 + static_cast<unsigned long long>(rowBytes_) * height_; }
  unsigned long long Size() const {
    LARGE_INTEGER size{};
    return file_ && GetFileSizeEx(file_.get(), &size) ? static_cast<unsigned long long>(size.QuadPart) : 0;
  }
  // Row y from the top: blue, green, red.
  std::vector<unsigned char> Row(int y) const {
    std::vector<unsigned char> row(rowBytes_);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(54 + rowBytes_ * static_cast<size_t>(height_ - 1 - y));
    DWORD got = 0;
    if (!SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN) ||
        !ReadFile(file_.get(), row.data(), static_cast<DWORD>(rowBytes_), &got, nullptr) || got != rowBytes_) {
      row.clear();
    }
    return row;
  }

 private:
  UniqueFile file_;
  int height_;
  size_t rowBytes_;
};

// The largest difference of a byte between two rows.
int RowDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size() || a.empty()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

// An A3 page at 1000 dpi, 11,695 x 16,542 pixels (580 MB at 24 bits, many bands), is
// drawn in bands of 1,913 rows, here as a BMP, bottom band first (every format's bands are checked
// at small sizes beside the renderer's tests). Slanted lines placed from the top make every row
// unlike its neighbours (a row down, the lines move a pixel across) and repeat every 207 points
// down (2,875 rows): the page's rows below the bar must be its rows a period above, so that a band
// drawn a row off or in another band's place shows. Bands drawn apart differ only in how a line's
// edges are smoothed, by far less. The rows are read straight from the file.
TEST_F(Rasteriser, AnA3PageAt1000DpiIsDrawnInBands) {
  PdfFixture fixture;
  fixture.pageSizes = {{842, 1191}};
  fixture.slants = true;
  std::string pdf = MakePdf("a3.pdf", fixture);
  const int dpi = 1000, width = 11695, height = 16542, period = 2875;
  const int barBottom = static_cast<int>((kBarTop + kBarHeight + 1) * dpi / 72);
  std::string out = OutFolder("a3");
  Request r;
  r.pdf = pdf;
  r.outputBase = out + "a3";
  r.format = "bmp";
  r.dpi = dpi;
  ASSERT_EQ(Rasterise(r).output, "success");
  TextArray files = PageFiles(out);
  ASSERT_EQ(files.size(), 1u);
  BmpFileRows page(files[0], width, height);
  ASSERT_EQ(page.Size(), page.ExpectedSize());
  // The bar: page 1's, 8 points long from 10 points in.
  std::vector<unsigned char> bar = page.Row(static_cast<int>((kBarTop + kBarHeight / 2) * dpi / 72));
  ASSERT_FALSE(bar.empty());
  EXPECT_LT(bar[3 * (15 * dpi / 72)], 64);
  EXPECT_GT(bar[3 * (20 * dpi / 72) + 30], 192);
  // The last rows are where the lines end.
  int worstRow = -1, worst = 0;
  for (int y = height - 32; y >= barBottom + period; --y) {
    int difference = RowDifference(page.Row(y), page.Row(y - period));
    if (difference > worst) worst = difference, worstRow = y;
  }
  EXPECT_LE(worst, 32) << "row " << worstRow;
  // Not a blank page: about 4 % of a row is line.
  std::vector<unsigned char> low = page.Row(height - 40);
  EXPECT_GT(std::count_if(low.begin(), low.end(), [](unsigned char b) { return b < 128; }), width * 3 / 50);
}

// An A2 page at 1000 dpi, 16,535 x 23,386 pixels (1.16 GB at 24 bits), in every format: pdf.exe
// holds one band of pixels, not the page, so its peak working set stays far below the page's
// size. The peaks are printed for the record.
TEST_F(Rasteriser, AnA2PageAt1000DpiTakesOneBandOfMemoryInEveryFormat) {
  PdfFixture fixture;
  fixture.pageSizes = {{1191, 1684}};
  fixture.textLines = 100;
  std::string pdf = MakePdf("a2.pdf", fixture);
  const unsigned long long rowBytes = 16542ull * 3, height = 23389;
  // A band is 64 MiB; the renderer's own memory for such a page is some tens of MB.
  constexpr unsigned long long kPeakBound = 256ull << 20;
  for (const char* format : {"png", "jpg", "bmp", "tif"}) {
    SCOPED_TRACE(format);
    std::string out = OutFolder(std::string("a2-") + format);
    Request r;
    r.pdf = pdf;
    r.outputBase = out + "a2";
    r.format = format;
    r.dpi = 1000;
    ProgramResult result = Rasterise(r);
    ASSERT_EQ(result.output, "success");
    TextArray files = PageFiles(out);
    ASSERT_EQ(files.size(), 1u);
    if (std::string(format) == "bmp" || std::string(format) == "tif") {
      LARGE_INTEGER size{};
      UniqueFile file(CreateFileW(Wide(files[0]).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
      ASSERT_TRUE(file && GetFileSizeEx(file.get(), &size));
      EXPECT_GE(static_cast<unsigned long long>(size.QuadPart), rowBytes * height);
    }
    EXPECT_GT(result.peakWorkingSet, 0u);
    EXPECT_LT(result.peakWorkingSet, kPeakBound);
    std::printf("pdf.exe peak working set, A2 page at 1000 dpi, %s: %.0f MB\n", format,
                result.peakWorkingSet / 1048576.0);
    DeleteFileW(Wide(files[0]).c_str());
  }
}

// A page of 800 x 1130 points at 1000 dpi: 523 MB of pixels, a little under all the pixel memory
// pdf.exe may hold, and eight bands. pdf.exe holds one band of it, not the page, and the page it
// writes is the page drawn whole in one piece (here in this process): the same rows in the same
// places, within the smoothing of a line's edges that differs where a band ends.
TEST_F(Rasteriser, APageJustUnderThePixelBudgetIsDrawnInBands) {
  PdfFixture fixture;
  fixture.pageSizes = {{800, 1130}};
  fixture.slants = true;
  std::string pdf = MakePdf("large.pdf", fixture);
  std::string out = OutFolder("banded");
  Request r;
  r.pdf = pdf;
  r.outputBase = out + "large";
  r.format = "bmp";
  r.dpi = 1000;
  ProgramResult result = Rasterise(r);
  ASSERT_EQ(result.output, "success");
  EXPECT_GT(result.peakWorkingSet, 0u);
  EXPECT_LT(result.peakWorkingSet, 256ull << 20);
  std::printf("pdf.exe peak working set, 800 x 1130 point page at 1000 dpi: %.0f MB\n",
              result.peakWorkingSet / 1048576.0);
  TextArray banded = PageFiles(out);
  ASSERT_EQ(banded.size(), 1u);

  std::string wholeFolder = OutFolder("whole");
  ContextPtr ctx = NewRendererContext();
  DocumentPtr doc;
  std::string reason;
  ASSERT_TRUE(ctx && OpenPdf(ctx.get(), Wide(pdf), L"", &doc, &reason) == PdfOpenResult::Opened) << reason;
  PageRenderJob job;
  job.ctx = ctx.get();
  job.doc = doc.get();
  job.pdfPath = Wide(pdf);
  job.first = job.last = 1;
  job.dpi = 1000;
  job.format = L"bmp";
  job.outputBase = Wide(wholeFolder + "large");
  job.bandBytes = kPixelBudget;   // the whole page in one piece
  std::vector<std::wstring> written;
  ASSERT_TRUE(RenderPages(job, &written, &reason)) << reason;
  doc.reset();
  ctx.reset();
  TextArray whole = PageFiles(wholeFolder);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(GetFileName(banded[0], true), GetFileName(whole[0], true));

  UniqueFile headFile(CreateFileW(Wide(whole[0]).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
  unsigned char header[54] = {};
  DWORD read = 0;
  ASSERT_TRUE(headFile && ReadFile(headFile.get(), header, sizeof header, &read, nullptr) && read == sizeof header);
  headFile.reset();
  const int width = header[18] | header[19] << 8 | header[20] << 16 | header[21] << 24;
  const int height = header[22] | header[23] << 8 | header[24] << 16 | header[25] << 24;
  const unsigned long long pixelBytes = PagePixelBytes(width, height);
  ASSERT_GT(pixelBytes, kPixelBudget - (16ull << 20));
  ASSERT_LE(pixelBytes, kPixelBudget);
  BmpFileRows expected(whole[0], width, height), drawn(banded[0], width, height);
  ASSERT_EQ(expected.Size(), expected.ExpectedSize());
  ASSERT_EQ(drawn.Size(), expected.Size());
  int worstRow = -1, worst = 0;
  size_t dark = 0;
  for (int y = 0; y < height; ++y) {
    std::vector<unsigned char> row = drawn.Row(y);
    int difference = RowDifference(row, expected.Row(y));
    if (difference > worst) worst = difference, worstRow = y;
    dark += std::count_if(row.begin(), row.end(), [](unsigned char b) { return b < 128; });
  }
  EXPECT_LE(worst, 32) << "row " << worstRow;
  // Not a blank page: the lines cover a few in a hundred of its pixels.
  EXPECT_GT(dark, pixelBytes / 100);
}

TEST_F(Rasteriser, PageRangeOfALongDocumentSortsInPageOrder) {
  PdfFixture fixture;
  fixture.pages = 15;
  std::string pdf = MakePdf("long.pdf", fixture);
  std::string out = OutFolder("long");
  Request r;
  r.pdf = pdf;
  r.outputBase = out + "long";
  r.first = 3;
  r.last = 15;
  EXPECT_EQ(Rasterise(r).output, "success");
  TextArray files = PageFiles(out);
  ASSERT_EQ(files.size(), 13u);
  for (size_t i = 0; i < files.size(); ++i) {
    DecodedImage image = DecodeImage(Wide(files[i]));
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(PageShown(image, 72), static_cast<int>(i) + 3) << files[i];
  }
}

TEST_F(Rasteriser, ChinesePathsWithBlanks) {
  PdfFixture fixture;
  fixture.pages = 2;
  std::string pdf = MakePdf("测试 文档.pdf", fixture);
  std::string out = OutFolder("输出 目录");
  Request r;
  r.pdf = pdf;
  r.outputBase = out + "测试 文档";
  r.format = "jpg";
  r.first = 2;
  r.last = 2;
  EXPECT_EQ(Rasterise(r).output, "success");
  TextArray files = PageFiles(out, "测试 文档*.jpg");
  ASSERT_EQ(files.size(), 1u);
  DecodedImage image = DecodeImage(Wide(files[0]));
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(PageShown(image, 72), 2);
}

TEST_F(Rasteriser, ChineseTextInAFontThatIsNotEmbeddedIsDrawn) {
  PdfFixture fixture;
  fixture.chineseText = "中文字体";
  std::string pdf = MakePdf("cjk.pdf", fixture);
  std::string out = OutFolder("cjk");
  Request r;
  r.pdf = pdf;
  r.outputBase = out + "cjk";
  ASSERT_EQ(Rasterise(r).output, "success");
  TextArray files = PageFiles(out);
  ASSERT_EQ(files.size(), 1u);
  DecodedImage image = DecodeImage(Wide(files[0]));
  ASSERT_TRUE(image.ok);
  // Four 36-point ideographs: a good part of their boxes is ink; a missing font leaves none.
  int ink = image.DarkCount(static_cast<int>(kTextLeft), static_cast<int>(kTextTop), 190, static_cast<int>(kTextBottom));
  EXPECT_GT(ink, 400);
}

// A receipt or bank slip names a standard Chinese font without embedding it: every character it
// encodes, ideographs, proportional Latin letters, digits and punctuation, and full-width ones, is
// drawn as the CJK font's own glyph for it, as a reference page that embeds that font (WenQuanYi
// Micro Hei, face 0 of the Debian file the renderer's font is made from) and names its glyphs
// directly draws them, glyph by glyph at the same places.
TEST_F(Rasteriser, EveryCharacterOfAChineseFontThatIsNotEmbeddedIsDrawnAsItsGlyph) {
  const std::vector<std::wstring> simplified = {L"金额 Amount: 1234.56 元", L"账号 No. 6222-0210-0112-3456",
                                                L"ＮＯ．００７（收据）Ref#A9/z,;"};
  const std::vector<std::wstring> traditional = {L"金額 Amount: 1234.56 元", L"帳號 No. 6222-0210-0112-3456",
                                                 L"ＮＯ．００７（收據）Ref#A9/z,;"};
  const int dpi = 150;
  struct Rendered {
    std::vector<PlacedLine> lines;
    DecodedImage image;
  };
  auto render = [&](const std::string& pdf, const std::string& name) {
    std::string out = OutFolder(name);
    Request r;
    r.pdf = pdf;
    r.outputBase = out + "page";
    r.dpi = dpi;
    EXPECT_EQ(Rasterise(r).output, "success") << name;
    TextArray files = PageFiles(out);
    return files.size() == 1 ? DecodeImage(Wide(files[0])) : DecodedImage();
  };
  auto reference = [&](const std::vector<std::wstring>& text, const std::string& name) {
    Rendered rendered;
    EXPECT_TRUE(PlaceCjkText(QH_CJK_REFERENCE_FONT, text, &rendered.lines)) << "the font lacks a character";
    EXPECT_TRUE(MakeEmbeddedCjkPdf(folder_ / (name + ".pdf"), QH_CJK_REFERENCE_FONT, rendered.lines));
    rendered.image = render(folder_ / (name + ".pdf"), name);
    return rendered;
  };
  const Rendered gb = reference(simplified, "reference-gb");
  const Rendered cns = reference(traditional, "reference-cns");
  ASSERT_TRUE(gb.image.ok && cns.image.ok);

  struct Case {
    const char* name;       // as the document spells it (code page 936 or UTF-8 bytes)
    const char* ordering;   // "" for Identity-H with a ToUnicode map
  } cases[] = {
      {"STSong-Light", "GB1"},    {"STSongStd-Light", "GB1"}, {"STHeiti-Regular", "GB1"},
      {"STKaiti-Regular", "GB1"}, {"AdobeSongStd-Light", "GB1"}, {"MSung-Light", "CNS1"},
      {"MHei-Medium", "CNS1"},    {"SimSun", ""},             {"SimHei", ""},
      {"KaiTi", ""},              {"FangSong", ""},           {"宋体", ""},
      {"黑体", ""},               {"\xE5\xAE\x8B\xE4\xBD\x93", ""},   // 宋体 in UTF-8
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered& expected = std::string(c.ordering) == "CNS1" ? cns : gb;
    std::string name = "font" + std::to_string(++index);
    ASSERT_TRUE(MakeNonEmbeddedCjkPdf(folder_ / (name + ".pdf"), c.name, c.ordering, expected.lines));
    DecodedImage image = render(folder_ / (name + ".pdf"), name);
    ASSERT_TRUE(image.ok);
    ASSERT_EQ(image.width, expected.image.width);
    ASSERT_EQ(image.height, expected.image.height);
    // Each character's cell: its advance across, from an em above the baseline to a third below.
    for (size_t line = 0; line < expected.lines.size(); ++line) {
      float baseline = kCjkFirstBaseline + kCjkLineStep * static_cast<float>(line);
      int top = static_cast<int>((baseline - kCjkTextSize) * dpi / 72);
      int bottom = static_cast<int>((baseline + kCjkTextSize / 3) * dpi / 72);
      float x = kCjkTextLeft;
      for (const PlacedChar& ch : expected.lines[line]) {
        float next = x + kCjkTextSize * static_cast<float>(ch.advance) / 1000;
        int left = static_cast<int>(x * dpi / 72);
        int right = static_cast<int>(next * dpi / 72);
        x = next;
        int ink = expected.image.DarkCount(left, top, right, bottom);
        int differing = 0;
        for (int py = top; py < bottom; ++py) {
          for (int px = left; px < right; ++px) differing += image.Dark(px, py) != expected.image.Dark(px, py) ? 1 : 0;
        }
        if (ch.ch != L' ') {
          EXPECT_GT(ink, 0) << "U+" << std::hex << static_cast<unsigned>(ch.ch);
        }
        EXPECT_LE(differing, 2 + ink / 10) << "U+" << std::hex << static_cast<unsigned>(ch.ch) << std::dec
                                           << " on line " << line + 1 << ": " << differing << " of " << ink
                                           << " ink pixels differ";
      }
    }
  }
}

// Images inside the document go through the JPEG and JPEG 2000 decoders built in, on every page
// thread at once: each page has images of its own, large enough for the decoding to overlap.
TEST_F(Rasteriser, JpegAndJpeg2000ImagesAreDrawn) {
  const int pixels = 512;
  const int pages = 40;
  unsigned char* j2kData = nullptr;
  size_t j2kSize = 0;
  ASSERT_TRUE(QhEncodeSolidJ2k(pixels, 220, 20, 20, &j2kData, &j2kSize));
  std::string j2k(reinterpret_cast<char*>(j2kData), j2kSize);
  std::free(j2kData);
  std::vector<unsigned char> blue(pixels * pixels * 3);
  for (size_t i = 0; i < blue.size(); i += 3) blue[i + 2] = 220;
  std::string jpeg;
  QhJpegFile* encoder = QhJpegFileStart(
      pixels, pixels, 72, 90,
      [](void* into, const unsigned char* data, size_t size) {
        static_cast<std::string*>(into)->append(reinterpret_cast<const char*>(data), size);
        return 1;
      },
      &jpeg);
  ASSERT_TRUE(encoder);
  EXPECT_TRUE(QhJpegFileRows(encoder, blue.data(), pixels, pixels * 3));
  EXPECT_TRUE(QhJpegFileFinish(encoder));
  QhJpegFileFree(encoder);
  std::string pdf = folder_ / "images.pdf";
  ASSERT_TRUE(MakeImagePdf(pdf, j2k, jpeg, pixels, pages));
  std::string out = OutFolder("images");
  Request r;
  r.pdf = pdf;
  r.outputBase = out + "images";
  r.format = "bmp";
  r.last = pages;
  ASSERT_EQ(Rasterise(r).output, "success");
  TextArray files = PageFiles(out);
  ASSERT_EQ(files.size(), static_cast<size_t>(pages));
  struct Probe {
    int x, y;
    bool red, blue;
  };
  for (const std::string& file : files) {
    DecodedImage image = DecodeImage(Wide(file));
    ASSERT_TRUE(image.ok) << file;
    for (const Probe& p : {Probe{50, 50, true, false}, Probe{150, 50, false, true}, Probe{100, 150, false, false}}) {
      COLORREF c = image.At(p.x, p.y);
      EXPECT_EQ(GetRValue(c) > 150 && GetGValue(c) < 80, p.red) << file << " " << p.x << "," << p.y;
      EXPECT_EQ(GetBValue(c) > 150 && GetRValue(c) < 80, p.blue) << file << " " << p.x << "," << p.y;
    }
  }
}

TEST_F(Rasteriser, PasswordsDecide) {
  PdfFixture locked;
  locked.pages = 2;
  locked.ownerPassword = "owner pw";
  locked.userPassword = "user";
  std::string pdf = MakePdf("locked.pdf", locked);
  PdfFixture ownerOnly;
  ownerOnly.ownerPassword = "owner";
  std::string open = MakePdf("owner-only.pdf", ownerOnly);
  PdfFixture chinese;
  chinese.ownerPassword = "主人";
  chinese.userPassword = "密码";
  std::string cjk = MakePdf("chinese.pdf", chinese);
  struct Case {
    const std::string* pdf;
    const char* password;
    bool succeeds;
  };
  const Case cases[] = {
      {&pdf, "", false}, {&pdf, "wrong", false}, {&pdf, "user", true},
      {&pdf, "owner pw", true}, {&open, "", true}, {&cjk, "密码", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    std::string out = OutFolder("pw" + std::to_string(n++));
    Request r;
    r.pdf = *c.pdf;
    r.password = c.password;
    r.outputBase = out + "p";
    ProgramResult result = Rasterise(r);
    EXPECT_EQ(result.output == "success", c.succeeds) << result.output;
    EXPECT_FALSE(result.output.empty());
    EXPECT_EQ(PageFiles(out).size(), c.succeeds ? 1u : 0u);
  }
}

// Every cipher with passwords stored as the writing program chose (code-page-936 bytes or UTF-8),
// given as the converter gives them (code-page-936 text): what PDFCore.dll accepts for the list,
// pdf.exe must accept too, or a row shown as unlocked fails.
TEST_F(Rasteriser, EveryPasswordThePdfLibraryAcceptsOpens) {
  PdfFixture fixture;
  fixture.pages = 2;
  std::string plain = MakePdf("plain.pdf", fixture);
  int n = 0;
  for (const EncryptedCase& c : EveryCipherAndPasswordForm()) {
    std::string locked = folder_ / ("加密 " + std::to_string(n++) + ".pdf");
    ASSERT_TRUE(EncryptPdfCopy(plain, locked, c.cipher, c.user, c.owner));
    int t = 0;
    for (const PasswordTry& attempt : c.tries) {
      SCOPED_TRACE("case " + std::to_string(n) + " [" + attempt.given + "]");
      std::string out = OutFolder("cipher" + std::to_string(n) + "-" + std::to_string(t++));
      Request r;
      r.pdf = locked;
      r.password = attempt.given;
      r.outputBase = out + "p";
      r.last = 2;
      ProgramResult result = Rasterise(r);
      EXPECT_EQ(result.output == "success", attempt.opens) << result.output;
      EXPECT_EQ(PageFiles(out).size(), attempt.opens ? 2u : 0u);
    }
  }
}

TEST_F(Rasteriser, FailuresGiveAReasonAndNoPageFiles) {
  PdfFixture fixture;
  fixture.pages = 3;
  std::string pdf = MakePdf("three.pdf", fixture);
  std::string junk = folder_.Write("junk.pdf", "this is not a PDF at all");
  // At 1000 dpi: 38,889 pixels a side, 4.5 GB at 24 bits; 69,445 pixels a side.
  PdfFixture huge;
  huge.pageSize = 2800;
  std::string big = MakePdf("big.pdf", huge);
  PdfFixture huger;
  huger.pageSize = 5000;
  std::string bigger = MakePdf("bigger.pdf", huger);
  struct Case {
    const char* what;
    std::string code, pdf, base;
    int dpi, first, last;
    const char* format;
  };
  std::string out = OutFolder("out");
  const Case cases[] = {
      {"wrong access code", "87654321", pdf, out + "a", 72, 1, 1, "png"},
      {"pages beyond the end", QH_RASTERISER_ACCESS_CODE, pdf, out + "a", 72, 2, 4, "png"},
      {"not a PDF", QH_RASTERISER_ACCESS_CODE, junk, out + "a", 72, 1, 1, "png"},
      {"missing PDF", QH_RASTERISER_ACCESS_CODE, folder_ / "none.pdf", out + "a", 72, 1, 1, "png"},
      {"missing output folder", QH_RASTERISER_ACCESS_CODE, pdf, folder_ / "no such\\a", 72, 1, 3, "png"},
      {"page over 4 GB as a bitmap", QH_RASTERISER_ACCESS_CODE, big, out + "a", 1000, 1, 1, "bmp"},
      {"page over 4 GB as a TIFF", QH_RASTERISER_ACCESS_CODE, big, out + "a", 1000, 1, 1, "tif"},
      {"page over 65,500 pixels as a JPEG", QH_RASTERISER_ACCESS_CODE, bigger, out + "a", 1000, 1, 1, "jpg"},
      {"absurd resolution", QH_RASTERISER_ACCESS_CODE, pdf, out + "a", 999999999, 1, 1, "png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Request r;
    r.code = c.code;
    r.pdf = c.pdf;
    r.outputBase = c.base;
    r.dpi = c.dpi;
    r.first = c.first;
    r.last = c.last;
    r.format = c.format;
    ProgramResult result = Rasterise(r);
    ASSERT_TRUE(result.started);
    EXPECT_NE(result.output, "success");
    EXPECT_FALSE(result.output.empty());
    EXPECT_LT(result.output.size(), 200u);
    EXPECT_EQ(PageFiles(out).size(), 0u);
  }
}

TEST_F(Rasteriser, AFailedPageRemovesThePagesAlreadyWritten) {
  PdfFixture fixture;
  fixture.pages = 6;
  std::string pdf = MakePdf("six.pdf", fixture);
  std::string out = OutFolder("partial");
  // Page 4's file name is taken by a folder, so page 4 cannot be written.
  folder_.MakeFolder("partial\\six_0004.bmp");
  Request r;
  r.pdf = pdf;
  r.outputBase = out + "six";
  r.format = "bmp";
  r.last = 6;
  ProgramResult result = Rasterise(r);
  EXPECT_NE(result.output, "success");
  EXPECT_NE(result.output.find("page 4"), std::string::npos) << result.output;
  EXPECT_EQ(PageFiles(out, "*.bmp").size(), 0u);
}

// A document whose drawing came with an incremental update, cut short: the renderer rebuilds what
// is left, where the first revision's empty pages survive and the later pages' content streams are
// gone. A run over pages that lost what they need fails and leaves no page file; pages that kept all
// they need are drawn whole, as are a copy that lost only its last cross-reference section and one
// whose cross-reference points one object a few bytes off, both rebuilt by the renderer.
TEST_F(Rasteriser, AnUpdatedDocumentCutShortFailsWhereItsPagesLostTheirDrawing) {
  const std::string whole = folder_ / "updated.pdf";
  ASSERT_TRUE(MakeIncrementallyDrawnPdf(whole, 30));
  const std::string bytes = ReadWholeFile(whole);
  const size_t lastSection = bytes.rfind("\nxref\n") + 1;
  // Page 1's content stream, object 33, its entry in the update's section (objects 3 to 62, 20
  // bytes each) pointing 4 bytes into the object: the document opens as it is and is rebuilt only
  // when page 1 is read.
  const std::string entries = "xref\n0 1\n0000000000 65535 f \n3 60\n";
  ASSERT_EQ(bytes.compare(lastSection, entries.size(), entries), 0);
  const size_t entry = lastSection + entries.size() + (33 - 3) * 20;
  char shifted[11];
  snprintf(shifted, sizeof shifted, "%010lu", std::stoul(bytes.substr(entry, 10)) + 4);
  const std::string offByFour = bytes.substr(0, entry) + shifted + bytes.substr(entry + 10);
  // Page 1's content stream blanked out and the last section cut off: rebuilt, the document has
  // the objects after it but not that one, which the renderer then takes as empty without an error.
  const size_t contentStart = bytes.find("33 0 obj");
  const size_t contentEnd = bytes.find("endobj", contentStart) + 6;
  const std::string contentGone = (bytes.substr(0, contentStart) + std::string(contentEnd - contentStart, ' ') +
                                   bytes.substr(contentEnd)).substr(0, lastSection);
  struct Case {
    const char* what;
    std::string pdf;
    int last;
    bool drawn;
  };
  const Case cases[] = {
      {"whole", bytes, 30, true},
      {"without its last cross-reference section", bytes.substr(0, lastSection), 30, true},
      {"with an entry a few bytes off", offByFour, 30, true},
      {"cut to 30%", bytes.substr(0, bytes.size() * 3 / 10), 30, false},
      {"cut to 50%", bytes.substr(0, bytes.size() / 2), 30, false},
      {"cut to 90%", bytes.substr(0, bytes.size() * 9 / 10), 30, false},
      {"cut to 50%, the pages before the cut", bytes.substr(0, bytes.size() / 2), 5, true},
      {"without page 1's content stream", contentGone, 1, false},
  };
  // From page 24 on, the bar reaches the 200-point page's right edge.
  const int longestBar = static_cast<int>((200 - kBarLeft) / kBarStep + 0.5);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "cut" + std::to_string(n++);
    const std::string pdf = folder_.Write(name + ".pdf", c.pdf);
    const std::string out = OutFolder(name);
    Request r;
    r.pdf = pdf;
    r.outputBase = out + "p";
    r.last = c.last;
    ProgramResult result = Rasterise(r);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.output == "success", c.drawn) << result.output;
    const TextArray files = PageFiles(out);
    ASSERT_EQ(files.size(), c.drawn ? static_cast<size_t>(c.last) : 0u);
    for (size_t page = 1; page <= files.size(); ++page) {
      DecodedImage image = DecodeImage(Wide(files[page - 1]));
      ASSERT_TRUE(image.ok) << files[page - 1];
      EXPECT_EQ(PageShown(image, 72), std::min(static_cast<int>(page), longestBar)) << files[page - 1];
    }
  }
}

}  // namespace
