// One PDF converted as the run converts a row, with the real pdf.exe of the program folder; every
// output file is read back with GDI+ through the test decoder.
#include "converter/pdf_run.h"

#include <gtest/gtest.h>

#include "converter/converter_test_support.h"
#include "foundation/files.h"
#include "standins/pdftest/decoded_image.h"
#include "standins/pdftest/pdf_fixtures.h"
#include "tests/test_folder.h"

namespace {

DecodedImage Decode(const std::string& path) { return DecodeImage(AsWide(AnsiToUtf16(path))); }

// The page number a page shows (its bar's length in steps), for a page whose top is at row top of
// the image and which was rendered, or stretched, at dpi.
int PageShownAt(const DecodedImage& image, int dpi, int top = 0) {
  int row = top + static_cast<int>((kBarTop + kBarHeight / 2) * dpi / 72);
  return static_cast<int>(image.DarkRun(row) / (kBarStep * dpi / 72.0) + 0.5);
}

TextArray EntriesOf(const std::string& folder) {
  TextArray names;
  FindFiles(folder, "*", &names);
  SortTextArray(names);
  return names;
}

// Folders directly inside folder.
TextArray FoldersIn(const std::string& folder) {
  TextArray names;
  WIN32_FIND_DATAW entry;
  UniqueFind search(FindFirstFileW(AsWide(AnsiToUtf16(folder + "*")), &entry));
  if (!search) return names;
  do {
    std::string name = Utf16ToAnsi(WideTextToBytes(entry.cFileName));
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search.get(), &entry));
  SortTextArray(names);
  return names;
}

class PdfRun : public testing::Test {
 protected:
  std::string MakePdf(const std::string& name, const PdfFixture& fixture) {
    std::string path = source_ / name;
    EXPECT_TRUE(MakeTestPdf(path, fixture));
    return path;
  }
  PdfRowJob Job(const std::string& pdf, const std::string& format, int dpi, int first, int last) {
    PdfRowJob job;
    job.programFolder = ConverterUnderTest::TestProgramFolder();
    job.pdfPath = pdf;
    job.outputFolder = out_.path();
    job.format = format;
    job.dpi = dpi;
    job.first = std::to_string(first);
    job.last = std::to_string(last);
    return job;
  }
  TestFolder source_;
  TestFolder out_;
};

}  // namespace

// Page files named in page order, sized from the resolution, each showing its own page; a range
// renders only its pages.
TEST_F(PdfRun, PagesInEveryFormatAndResolution) {
  PdfFixture fixture;
  fixture.pages = 3;
  std::string pdf = MakePdf("报告 一.pdf", fixture);
  const struct {
    const char* format;
    int dpi, first, last;
  } cases[] = {{"png", 72, 1, 3}, {"jpg", 96, 1, 3}, {"bmp", 100, 2, 3}, {"tif", 72, 1, 3}, {"png", 200, 2, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.dpi));
    ASSERT_TRUE(ConvertPdfFile(Job(pdf, c.format, c.dpi, c.first, c.last)));
    std::string folder = out_ / "报告 一\\";
    TextArray files = EntriesOf(folder);
    ASSERT_EQ(files.size(), static_cast<size_t>(c.last - c.first + 1));
    for (int page = c.first; page <= c.last; ++page) {
      const std::string& file = files[page - c.first];
      EXPECT_EQ(file, "报告 一_000" + std::to_string(page) + "." + c.format);
      DecodedImage image = Decode(folder + file);
      ASSERT_TRUE(image.ok) << file;
      // 200 points at the resolution, to the nearest pixel.
      EXPECT_EQ(image.width, (200 * c.dpi + 36) / 72);
      EXPECT_EQ(image.height, (200 * c.dpi + 36) / 72);
      EXPECT_EQ(PageShownAt(image, c.dpi), page);
    }
  }
}

// One file of the first page's width and n times its height, pages in order; nothing else left.
TEST_F(PdfRun, LongImageInEveryFormat) {
  PdfFixture fixture;
  fixture.pages = 3;
  std::string pdf = MakePdf("长.pdf", fixture);
  const struct {
    const char* format;
    const char* extension;
  } cases[] = {{"png", ".png"}, {"jpg", ".jpg"}, {"bmp", ".bmp"}, {"tif", ".tiff"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    PdfRowJob job = Job(pdf, c.format, 72, 1, 3);
    job.longImage = true;
    ASSERT_TRUE(ConvertPdfFile(job));
    DecodedImage image = Decode(out_ / (std::string("长") + c.extension));
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.width, 200);
    EXPECT_EQ(image.height, 600);
    for (int page = 1; page <= 3; ++page) EXPECT_EQ(PageShownAt(image, 72, 200 * (page - 1)), page);
    EXPECT_TRUE(FoldersIn(out_.path()).empty());
  }
  EXPECT_EQ(EntriesOf(out_.path()), (TextArray{"长.bmp", "长.jpg", "长.png", "长.tiff"}));
}

// Pages of another size are stretched to the first page's size; a one-page range gives that page.
TEST_F(PdfRun, LongImageOfMixedSizesAndOfOnePage) {
  PdfFixture fixture;
  fixture.pages = 3;
  fixture.pageSizes = {{200, 200}, {400, 300}};
  std::string pdf = MakePdf("mixed.pdf", fixture);
  PdfRowJob job = Job(pdf, "png", 144, 1, 3);
  job.longImage = true;
  ASSERT_TRUE(ConvertPdfFile(job));
  DecodedImage image = Decode(out_ / "mixed.png");
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.width, 400);
  EXPECT_EQ(image.height, 1200);
  EXPECT_EQ(PageShownAt(image, 144, 0), 1);
  EXPECT_EQ(PageShownAt(image, 144, 800), 3);
  // The 400 x 300 point page squeezed into 200 x 200 points: its bar (2 steps of 16 pixels at 144
  // dpi) half as long, its middle two thirds as far down.
  EXPECT_NEAR(image.DarkRun(400 + static_cast<int>((kBarTop + kBarHeight / 2) * 2 * 2 / 3)), 16, 2);

  job = Job(pdf, "png", 72, 3, 3);
  job.longImage = true;
  ASSERT_TRUE(ConvertPdfFile(job));
  image = Decode(out_ / "mixed.png");
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.width, 200);
  EXPECT_EQ(image.height, 200);
  EXPECT_EQ(PageShownAt(image, 72), 3);
  EXPECT_TRUE(FoldersIn(out_.path()).empty());
}

// A folder of the user's that carries the PDF's name keeps everything in it, in every mode; the
// output beside the source works the same.
TEST_F(PdfRun, TheUsersFolderOfThePdfsNameSurvives) {
  PdfFixture fixture;
  fixture.pages = 2;
  std::string pdf = MakePdf("a.pdf", fixture);
  source_.Write("a\\notes.txt", "mine");
  source_.Write("a\\a_0001.png", "also mine");
  source_.Write("a\\sub\\deep.txt", "mine too");
  PdfRowJob job = Job(pdf, "png", 72, 1, 2);
  job.outputFolder = source_.path();
  for (bool longImage : {false, true, false}) {
    SCOPED_TRACE(longImage);
    job.longImage = longImage;
    ASSERT_TRUE(ConvertPdfFile(job));
    EXPECT_EQ(EntriesOf(source_ / "a\\"), (TextArray{"a_0001.png", "notes.txt"}));
    EXPECT_EQ(EntriesOf(source_ / "a\\sub\\"), TextArray{"deep.txt"});
  }
  EXPECT_EQ(EntriesOf(source_ / "a - 2\\"), (TextArray{"a_0001.png", "a_0002.png"}));
  EXPECT_EQ(FoldersIn(source_.path()), (TextArray{"a", "a - 2"}));
  DecodedImage image = Decode(source_ / "a.png");
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.height, 400);
}

// A second conversion replaces the first one's pages, whatever range each had.
TEST_F(PdfRun, ASecondRunReplacesTheEarlierPages) {
  PdfFixture fixture;
  fixture.pages = 3;
  std::string pdf = MakePdf("b.pdf", fixture);
  ASSERT_TRUE(ConvertPdfFile(Job(pdf, "png", 72, 1, 3)));
  ASSERT_TRUE(ConvertPdfFile(Job(pdf, "jpg", 72, 2, 2)));
  EXPECT_EQ(EntriesOf(out_ / "b\\"), TextArray{"b_0002.jpg"});
  EXPECT_EQ(FoldersIn(out_.path()), TextArray{"b"});
}

// The password reaches pdf.exe; without it, or with a wrong one, the row fails and leaves nothing.
TEST_F(PdfRun, PasswordsAndFailures) {
  PdfFixture fixture;
  fixture.pages = 2;
  fixture.userPassword = "a \"b\", 密";
  fixture.ownerPassword = "owner";
  std::string pdf = MakePdf("locked.pdf", fixture);
  PdfRowJob job = Job(pdf, "png", 72, 1, 2);
  for (bool longImage : {false, true}) {
    SCOPED_TRACE(longImage);
    job.longImage = longImage;
    job.password = "";
    EXPECT_FALSE(ConvertPdfFile(job));
    job.password = "a \"b\"";
    EXPECT_FALSE(ConvertPdfFile(job));
    EXPECT_FALSE(FileExists(out_ / "locked.png"));
  }
  EXPECT_TRUE(EntriesOf(out_ / "locked\\").empty());
  job.password = fixture.userPassword;
  job.longImage = false;
  ASSERT_TRUE(ConvertPdfFile(job));
  EXPECT_EQ(EntriesOf(out_ / "locked\\").size(), 2u);
  job.longImage = true;
  ASSERT_TRUE(ConvertPdfFile(job));
  EXPECT_EQ(Decode(out_ / "locked.png").height, 400);

  PdfRowJob beyond = Job(pdf, "png", 72, 2, 5);
  beyond.password = "owner";
  beyond.longImage = true;
  EXPECT_FALSE(ConvertPdfFile(beyond));
  EXPECT_EQ(FoldersIn(out_.path()), TextArray{"locked"});
}
