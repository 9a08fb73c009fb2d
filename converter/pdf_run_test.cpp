// One PDF converted as the run converts a row, with the real pdf.exe of the program folder; every
// output image is read back with GDI+ through the test decoder, every output PDF with the PDF
// structure library.
#include "converter/pdf_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "converter/converter_test_support.h"
#include "converter/pdf_reader_test_support.h"
#include "foundation/files.h"
#include "foundation/process.h"
#include "standins/pdftest/decoded_image.h"
#include "standins/pdftest/encrypted_copy.h"
#include "standins/pdftest/pdf_fixtures.h"
#include "tests/test_folder.h"
#include "tests/test_share.h"

namespace {

DecodedImage Decode(const std::string& path) { return DecodeImage(AsWide(AnsiToUtf16(path))); }

// The page number a page shows (its bar's length in steps), for a page whose top is at row top of
// the image and which was rendered, or stretched, at dpi.
int PageShownAt(const DecodedImage& image, int dpi, int top = 0) {
  int row = top + static_cast<int>((kBarTop + kBarHeight / 2) * dpi / 72);
  return static_cast<int>(image.DarkRun(row) / (kBarStep * dpi / 72.0) + 0.5);
}

// The same for a page image of a written PDF (RGB samples).
int PageShownIn(const WrittenImage& image, int dpi) {
  int row = static_cast<int>((kBarTop + kBarHeight / 2) * dpi / 72);
  auto dark = [&](int x) {
    size_t at = (static_cast<size_t>(row) * image.width + x) * 3;
    if (at + 2 >= image.decoded.size()) return false;
    return image.decoded[at] + image.decoded[at + 1] + image.decoded[at + 2] < 3 * 128;
  };
  int x = 0;
  while (x < image.width && !dark(x)) ++x;
  int run = 0;
  while (x < image.width && dark(x)) ++x, ++run;
  return static_cast<int>(run / (kBarStep * dpi / 72.0) + 0.5);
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

// Pages of another size are stretched to the first page's size; a one-page range gives that page;
// no earlier file is replaced.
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

  // The earlier long image stays; the new one takes the next free name.
  job = Job(pdf, "png", 72, 3, 3);
  job.longImage = true;
  ASSERT_TRUE(ConvertPdfFile(job));
  EXPECT_EQ(Decode(out_ / "mixed.png").height, 1200);
  image = Decode(out_ / "mixed - 2.png");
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
  const std::string sourceBytes = ReadWholeFile(pdf);
  PdfRowJob job = Job(pdf, "png", 72, 1, 2);
  job.outputFolder = source_.path();
  const struct {
    bool longImage, imageOnlyPdf;
  } modes[] = {{false, false}, {true, false}, {false, true}, {false, false}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(std::to_string(mode.longImage) + std::to_string(mode.imageOnlyPdf));
    job.longImage = mode.longImage;
    job.imageOnlyPdf = mode.imageOnlyPdf;
    ASSERT_TRUE(ConvertPdfFile(job));
    EXPECT_EQ(EntriesOf(source_ / "a\\"), (TextArray{"a_0001.png", "notes.txt"}));
    EXPECT_EQ(EntriesOf(source_ / "a\\sub\\"), TextArray{"deep.txt"});
  }
  EXPECT_EQ(EntriesOf(source_ / "a - 2\\"), (TextArray{"a_0001.png", "a_0002.png"}));
  EXPECT_EQ(FoldersIn(source_.path()), (TextArray{"a", "a - 2"}));
  DecodedImage image = Decode(source_ / "a.png");
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.height, 400);
  // The image-only PDF went beside its source without touching it.
  EXPECT_EQ(ReadWholeFile(pdf), sourceBytes);
  auto written = ReadWrittenPdf(source_ / "a - 2.pdf");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->size(), 2u);
}

// A new PDF of as many pages as were rendered, in page order, each page the source page's size
// (its image's pixels at the resolution rendered); png whatever the format box shows; " - 2", then
// " - 3" on later runs; no page folder left.
TEST_F(PdfRun, ImageOnlyPdfOfTheRenderedPages) {
  PdfFixture fixture;
  fixture.pages = 3;
  fixture.pageSizes = {{200, 200}, {300, 250}};
  std::string pdf = MakePdf("图 一.pdf", fixture);
  const struct {
    int dpi, first, last;
    const char* result;
  } cases[] = {{72, 1, 3, "图 一.pdf"}, {200, 2, 3, "图 一 - 2.pdf"}, {96, 3, 3, "图 一 - 3.pdf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    PdfRowJob job = Job(pdf, "jpg", c.dpi, c.first, c.last);
    job.imageOnlyPdf = true;
    ASSERT_TRUE(ConvertPdfFile(job));
    EXPECT_TRUE(FoldersIn(out_.path()).empty());
    auto written = ReadWrittenPdf(out_ / c.result);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->size(), static_cast<size_t>(c.last - c.first + 1));
    for (int page = c.first; page <= c.last; ++page) {
      SCOPED_TRACE(page);
      const WrittenPage& pageRead = (*written)[page - c.first];
      const PageSize& size = fixture.pageSizes[(page - 1) % 2];
      int width = static_cast<int>((size.width * c.dpi + 36) / 72), height = static_cast<int>((size.height * c.dpi + 36) / 72);
      EXPECT_NEAR(pageRead.width, size.width, 1.0);
      EXPECT_NEAR(pageRead.height, size.height, 1.0);
      EXPECT_NEAR(pageRead.w, pageRead.width, 0.01);
      EXPECT_NEAR(pageRead.h, pageRead.height, 0.01);
      ASSERT_EQ(pageRead.images.size(), 1u);
      const WrittenImage& image = pageRead.images[0];
      EXPECT_EQ(image.filter, "/FlateDecode");
      EXPECT_NEAR(image.width, width, 1);
      EXPECT_NEAR(image.height, height, 1);
      EXPECT_EQ(PageShownIn(image, c.dpi), page);
    }
  }
  EXPECT_EQ(EntriesOf(out_.path()), (TextArray{"图 一 - 2.pdf", "图 一 - 3.pdf", "图 一.pdf"}));
}

// With the output on a network share, long images and image-only PDFs land there and the run's
// work folder of page images goes afterwards, as on a drive.
TEST_F(PdfRun, ResultsOnANetworkShareLeaveNoWorkFolder) {
  TestShare share;
  if (!share.ok()) GTEST_SKIP() << "no share to test with";
  PdfFixture fixture;
  fixture.pages = 2;
  std::string pdf = MakePdf("共享.pdf", fixture);
  PdfRowJob job = Job(pdf, "png", 72, 1, 2);
  job.outputFolder = share.path();
  job.longImage = true;
  ASSERT_TRUE(ConvertPdfFile(job));
  job.longImage = false;
  job.imageOnlyPdf = true;
  ASSERT_TRUE(ConvertPdfFile(job));
  DecodedImage image = Decode(share.path() + "共享.png");
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.height, 400);
  auto written = ReadWrittenPdf(share.path() + "共享.pdf");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->size(), 2u);
  EXPECT_TRUE(FoldersIn(share.path()).empty());
  EXPECT_EQ(EntriesOf(share.served()), (TextArray{"共享.pdf", "共享.png"}));
}

// A page as tall as A3 at 1000 dpi (16542 pixels) is that tall again in points, not a page
// beyond the PDF writer's 14400 points. (A whole A3 page at 1000 dpi is more pixels than the
// rasteriser renders.)
TEST_F(PdfRun, ImageOnlyPdfOfAnA3HighPageAt1000Dpi) {
  PdfFixture tall;
  tall.pages = 1;
  tall.pageSizes = {{50, 1191}};
  PdfRowJob job = Job(MakePdf("tall.pdf", tall), "png", 1000, 1, 1);
  job.imageOnlyPdf = true;
  ASSERT_TRUE(ConvertPdfFile(job));
  auto written = ReadWrittenPdf(out_ / "tall.pdf");
  ASSERT_TRUE(written);
  ASSERT_EQ(written->size(), 1u);
  EXPECT_NEAR((*written)[0].width, 50, 1.0);
  EXPECT_NEAR((*written)[0].height, 1191, 1.0);
  EXPECT_GT((*written)[0].images.at(0).height, 14400);
}

// A locked PDF without its password gives no file and leaves no folder.
TEST_F(PdfRun, AnImageOnlyPdfThatCannotBeMadeLeavesNothing) {
  PdfFixture locked;
  locked.userPassword = "密码";
  locked.ownerPassword = "owner";
  PdfRowJob job = Job(MakePdf("locked.pdf", locked), "png", 72, 1, 1);
  job.imageOnlyPdf = true;
  EXPECT_FALSE(ConvertPdfFile(job));
  job.password = "密码";
  ASSERT_TRUE(ConvertPdfFile(job));
  EXPECT_EQ(EntriesOf(out_.path()), TextArray{"locked.pdf"});
  EXPECT_TRUE(FoldersIn(out_.path()).empty());
}

// A second conversion replaces the first one's pages, whatever range each had.
TEST_F(PdfRun, ASecondRunReplacesTheEarlierPages) {
  PdfFixture fixture;
  fixture.pages = 3;
  std::string pdf = MakePdf("b.pdf", fixture);
  ASSERT_TRUE(ConvertPdfFile(Job(pdf, "png", 72, 1, 3)));
  ASSERT_TRUE(ConvertPdfFile(Job(pdf, "jpg", 72, 2, 2)));
  EXPECT_EQ(TreeOf(out_.path()), (TextArray{"b\\", "b\\b_0002.jpg"}));
}

// A run that fails after an earlier one of the same PDF, in every mode, leaves the earlier result
// byte for byte and nothing of its own: no folder, no file, no work folder.
TEST_F(PdfRun, AFailedRunLeavesTheEarlierResultAndNothingOfItsOwn) {
  PdfFixture fixture;
  fixture.pages = 3;
  std::string pdf = MakePdf("c.pdf", fixture);
  const struct {
    bool longImage, imageOnlyPdf;
  } modes[] = {{false, false}, {true, false}, {false, true}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(std::to_string(mode.longImage) + std::to_string(mode.imageOnlyPdf));
    PdfRowJob job = Job(pdf, "png", 72, 1, 2);
    job.longImage = mode.longImage;
    job.imageOnlyPdf = mode.imageOnlyPdf;
    ASSERT_TRUE(ConvertPdfFile(job));
    TextArray tree = TreeOf(out_.path());
    std::vector<std::string> contents;
    for (const std::string& entry : tree) contents.push_back(ReadWholeFile(out_ / entry));
    // Pages past the end of the document: pdf.exe fails.
    job.first = "2";
    job.last = "9";
    EXPECT_FALSE(ConvertPdfFile(job));
    ASSERT_EQ(TreeOf(out_.path()), tree);
    for (size_t i = 0; i < tree.size(); ++i) EXPECT_EQ(ReadWholeFile(out_ / tree[i]), contents[i]) << tree[i];
  }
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
  EXPECT_TRUE(TreeOf(out_.path()).empty());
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

// Passwords whose bytes the PDF's Latin encoding has no character for, stored as UTF-8 and as
// code-page-936, and Latin passwords stored in that encoding, for every cipher: what PDFCore.dll of
// the program folder accepts for the list, the run converts; what it refuses stays refused.
TEST_F(PdfRun, EveryPasswordTheListAcceptsConverts) {
  UniqueModule core(LoadLibraryW(AsWide(AnsiToUtf16(ConverterUnderTest::TestProgramFolder() + "PDFCore.dll"))));
  ASSERT_TRUE(core);
  using OpenPdfFn = int(WINAPI*)(const char*, const char*);
  using ClosePdfFn = void(WINAPI*)(int);
  auto open = reinterpret_cast<OpenPdfFn>(reinterpret_cast<void*>(GetProcAddress(core.get(), "OpenPDF")));
  auto close = reinterpret_cast<ClosePdfFn>(reinterpret_cast<void*>(GetProcAddress(core.get(), "ClosePDF")));
  ASSERT_TRUE(open && close);
  std::string plain = MakePdf("plain.pdf", PdfFixture());
  int n = 0;
  for (const EncryptedCase& c : PasswordsWithUncommonBytes()) {
    std::string locked = source_ / ("加密 " + std::to_string(n++) + ".pdf");
    ASSERT_TRUE(EncryptPdfCopy(plain, locked, c.cipher, c.user, c.owner));
    for (const PasswordTry& t : c.tries) {
      SCOPED_TRACE("case " + std::to_string(n) + " [" + t.given + "]");
      int handle = open(locked.c_str(), t.given.c_str());
      if (handle > 0) close(handle);
      EXPECT_EQ(handle > 0, t.opens);
      if (!t.opens) continue;
      PdfRowJob job = Job(locked, "png", 36, 1, 1);
      job.password = t.given;
      EXPECT_TRUE(ConvertPdfFile(job));
    }
  }
}

// The pdf.exe processes a job has held so far.
DWORD ProcessesStartedIn(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting, nullptr);
  return accounting.TotalProcesses;
}

// A JPEG long image whose first page, as measured before the row, makes it taller than JPEG's
// 65,500 rows fails before pdf.exe starts, and so does a row stopped before it began; nothing is
// left of either. Another format of the same pages is made.
TEST_F(PdfRun, WhatCannotBeMadeOrWasStoppedStartsNoRasteriser) {
  PdfFixture fixture;
  fixture.pages = 148;
  std::string pdf = MakePdf("长 图.pdf", fixture);
  PdfRowJob job = Job(pdf, "jpg", 200, 1, 148);
  job.longImage = true;
  job.firstPageWidth = 200;
  job.firstPageHeight = 200;
  UniqueHandle rasteriser = CreateKillOnCloseJob();
  ASSERT_TRUE(rasteriser);
  EXPECT_FALSE(ConvertPdfFile(job, rasteriser.get()));
  std::atomic<bool> stop{true};
  job.format = "png";
  EXPECT_FALSE(ConvertPdfFile(job, rasteriser.get(), &stop));
  EXPECT_EQ(ProcessesStartedIn(rasteriser.get()), 0u);
  EXPECT_TRUE(TreeOf(out_.path()).empty());
  stop = false;
  job.dpi = 72;
  ASSERT_TRUE(ConvertPdfFile(job, rasteriser.get(), &stop));
  EXPECT_EQ(ProcessesStartedIn(rasteriser.get()), 1u);
  EXPECT_EQ(Decode(out_ / "长 图.png").height, 200 * 148);
}

// A stop while pdf.exe renders (it is ended through its job, as 停止执行 does) fails the row: the
// earlier pages of the PDF stay byte for byte and no work folder is left.
TEST_F(PdfRun, AStopWhileRenderingKeepsTheEarlierPages) {
  PdfFixture fixture;
  fixture.pages = 2;
  std::string pdf = MakePdf("d.pdf", fixture);
  ASSERT_TRUE(ConvertPdfFile(Job(pdf, "png", 72, 1, 2)));
  const TextArray earlier = TreeOf(out_.path());
  const std::string page1 = ReadWholeFile(out_ / "d\\d_0001.png");
  fixture.pages = 400;
  MakePdf("d.pdf", fixture);
  UniqueHandle rasteriser = CreateKillOnCloseJob();
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    // Once pdf.exe has written pages into the run's work folder.
    WaitUntil([&] {
      for (const std::string& folder : FoldersIn(out_.path())) {
        if (folder.compare(0, 3, "qhx") == 0 && EntriesOf(out_ / (folder + "\\")).size() >= 2) return true;
      }
      return false;
    }, 60000);
    stop = true;
    TerminateJobObject(rasteriser.get(), 1);
  });
  EXPECT_FALSE(ConvertPdfFile(Job(pdf, "png", 300, 1, 400), rasteriser.get(), &stop));
  stopper.join();
  EXPECT_EQ(ProcessesStartedIn(rasteriser.get()), 1u);
  EXPECT_EQ(TreeOf(out_.path()), earlier);
  EXPECT_EQ(ReadWholeFile(out_ / "d\\d_0001.png"), page1);
}
