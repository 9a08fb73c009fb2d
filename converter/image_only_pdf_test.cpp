// Image-only PDFs written from folders of fixture images and read back with the PDF structure
// library.
#include "converter/image_only_pdf.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "converter/pdf_reader_test_support.h"
#include "foundation/handles.h"
#include "tests/test_folder.h"

namespace {

std::string AsText(const ByteArray& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The size of the first pending file ("qhx*.tmp") in folder (ending with "\"); -1 when there is none.
long long PendingFileSize(const std::string& folder) {
  WIN32_FIND_DATAA entry;
  UniqueFind search(FindFirstFileA((folder + "qhx*.tmp").c_str(), &entry));
  if (!search || (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  return (static_cast<long long>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
}

}  // namespace

// One page per image, in the text order of the names, each page as large in points as its image
// in pixels at 72 dpi and covered by it; JPEG files go in unchanged, PNG pixels whole.
TEST(ImagesFolderToPdf, PagesAsLargeAsTheirImagesInNameOrder) {
  TestFolder pages, out;
  const ByteArray jpeg = EncodeTestJpeg(25, 40);
  pages.Write("页_1.png", AsText(EncodeTestPng(30, 20, 3)));
  pages.Write("页_10.jpg", AsText(jpeg));
  pages.Write("页_2.png", AsText(EncodeTestPng(16, 16, 4)));
  pages.Write("notes.txt", "not a page");
  ASSERT_TRUE(ImagesFolderToPdf(pages.path(), out / "结果", 72));
  EXPECT_EQ(EntriesOf(out.path()), TextArray{"结果.pdf"});

  auto written = ReadWrittenPdf(out / "结果.pdf");
  ASSERT_TRUE(written);
  ASSERT_EQ(written->size(), 3u);
  const struct {
    int width, height;
    const char* filter;
  } expected[] = {{30, 20, "/FlateDecode"}, {25, 40, "/DCTDecode"}, {16, 16, "/FlateDecode"}};
  for (size_t i = 0; i < written->size(); ++i) {
    SCOPED_TRACE(i);
    const WrittenPage& page = (*written)[i];
    EXPECT_EQ(page.width, expected[i].width);
    EXPECT_EQ(page.height, expected[i].height);
    EXPECT_EQ(page.x, 0);
    EXPECT_EQ(page.y, 0);
    EXPECT_EQ(page.w, expected[i].width);
    EXPECT_EQ(page.h, expected[i].height);
    ASSERT_EQ(page.images.size(), 1u);
    EXPECT_EQ(page.images[0].width, expected[i].width);
    EXPECT_EQ(page.images[0].height, expected[i].height);
    EXPECT_EQ(page.images[0].filter, expected[i].filter);
  }
  EXPECT_EQ((*written)[0].images[0].decoded, TestPixels(30, 20, 3));
  EXPECT_EQ((*written)[1].images[0].raw, jpeg);
  EXPECT_FALSE((*written)[2].images[0].mask.empty());
}

// An existing file of the result's name, the source PDF above all, is never overwritten: the
// result takes " - 2", then " - 3".
TEST(ImagesFolderToPdf, ExistingFilesKeepTheirNames) {
  TestFolder pages, out;
  pages.Write("a_0001.png", AsText(EncodeTestPng(10, 12, 3)));
  out.Write("a.pdf", "the source");
  ASSERT_TRUE(ImagesFolderToPdf(pages.path(), out / "a", 72));
  ASSERT_TRUE(ImagesFolderToPdf(pages.path(), out / "a", 72));
  EXPECT_EQ(ReadWholeFile(out / "a.pdf"), "the source");
  EXPECT_EQ(EntriesOf(out.path()), (TextArray{"a - 2.pdf", "a - 3.pdf", "a.pdf"}));
  for (const char* name : {"a - 2.pdf", "a - 3.pdf"}) {
    auto written = ReadWrittenPdf(out / name);
    ASSERT_TRUE(written) << name;
    ASSERT_EQ(written->size(), 1u);
    EXPECT_EQ((*written)[0].width, 10);
    EXPECT_EQ((*written)[0].height, 12);
  }
}

// A folder of the user's named like the result keeps its name and content: the result takes the
// first free name.
TEST(ImagesFolderToPdf, AFolderOfTheResultsNameIsLeftAlone) {
  TestFolder pages, out;
  pages.Write("报告_0001.png", AsText(EncodeTestPng(10, 12, 3)));
  out.Write("报告.pdf\\notes.txt", "mine");
  ASSERT_TRUE(ImagesFolderToPdf(pages.path(), out / "报告", 72));
  EXPECT_EQ(TreeOf(out.path()), (TextArray{"报告 - 2.pdf", "报告.pdf\\", "报告.pdf\\notes.txt"}));
  EXPECT_EQ(ReadWholeFile(out / "报告.pdf\\notes.txt"), "mine");
  auto written = ReadWrittenPdf(out / "报告 - 2.pdf");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->size(), 1u);
}

// A save cut short midway (stop set while the document is being written) and a stop before the
// pages are packed leave no file of their own, under no name, and the earlier result as it was.
TEST(ImagesFolderToPdf, ASaveCutShortLeavesNothingAndTheEarlierResultWhole) {
  TestFolder pages, out;
  // Noise compresses badly: each page is a few megabytes, so the save takes many writes.
  constexpr int kSide = 1500;
  ByteArray noise(static_cast<size_t>(kSide) * kSide * 3);
  unsigned state = 12345;
  for (unsigned char& byte : noise) byte = static_cast<unsigned char>((state = state * 1103515245 + 12345) >> 24);
  const std::string page = AsText(EncodeTestJpegPixels(noise, kSide, kSide));
  for (int i = 1; i <= 12; ++i) pages.Write("a_" + std::to_string(1000 + i) + ".jpg", page);
  out.Write("a.pdf", "the earlier result");

  std::atomic<bool> stop{true};
  EXPECT_FALSE(ImagesFolderToPdf(pages.path(), out / "a", 72, &stop));
  EXPECT_EQ(EntriesOf(out.path()), TextArray{"a.pdf"});

  stop = false;
  std::atomic<bool> saving{true}, seenMidway{false};
  std::thread watcher([&] {
    while (saving) {
      if (PendingFileSize(out.path()) >= (1 << 20)) {
        seenMidway = true;
        stop = true;
        return;
      }
      Sleep(1);
    }
  });
  bool written = ImagesFolderToPdf(pages.path(), out / "a", 72, &stop);
  saving = false;
  watcher.join();
  ASSERT_TRUE(seenMidway) << "the save ended before the test could stop it";
  EXPECT_FALSE(written);
  EXPECT_EQ(EntriesOf(out.path()), TextArray{"a.pdf"});
  EXPECT_EQ(ReadWholeFile(out / "a.pdf"), "the earlier result");

  // The same pages saved whole take the next name.
  stop = false;
  ASSERT_TRUE(ImagesFolderToPdf(pages.path(), out / "a", 72, &stop));
  EXPECT_EQ(EntriesOf(out.path()), (TextArray{"a - 2.pdf", "a.pdf"}));
  auto saved = ReadWrittenPdf(out / "a - 2.pdf");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->size(), 12u);
}

// Sides of 3 to 14400 points make pages; anything the library refuses, any page that does not
// read, and a folder without pages give no file at all, whichever page fails.
TEST(ImagesFolderToPdf, WhatCannotBeAPageLeavesNoFile) {
  const ByteArray good = EncodeTestPng(8, 8, 3);
  const ByteArray jpeg = EncodeTestJpeg(8, 8);
  const struct {
    const char* name;
    std::vector<std::pair<std::string, ByteArray>> files;
    bool written;
  } cases[] = {
      {"smallest sides", {{"p_1.png", EncodeTestPng(3, 3, 3)}}, true},
      {"widest side", {{"p_1.png", EncodeTestPng(14400, 3, 3)}}, true},
      {"tallest side", {{"p_1.jpg", EncodeTestJpeg(3, 14400)}}, true},
      {"too wide", {{"p_1.png", good}, {"p_2.png", EncodeTestPng(14401, 3, 3)}}, false},
      {"too tall", {{"p_1.jpg", EncodeTestJpeg(4, 14401)}, {"p_2.png", good}}, false},
      {"too narrow", {{"p_1.png", EncodeTestPng(2, 8, 3)}}, false},
      {"too low", {{"p_1.png", good}, {"p_2.jpg", EncodeTestJpeg(8, 2)}}, false},
      {"a PNG cut short", {{"p_1.png", good}, {"p_2.png", ByteArray(good.begin(), good.end() - 20)}}, false},
      {"a JPEG cut before its frame", {{"p_1.jpg", ByteArray(jpeg.begin(), jpeg.begin() + 20)}}, false},
      {"not an image", {{"p_1.png", ByteArray{'t', 'e', 'x', 't'}}, {"p_2.png", good}}, false},
      {"no page", {}, false},
      {"no page of the two formats", {{"p_1.bmp", good}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder pages, out;
    for (const auto& [name, bytes] : c.files) pages.Write(name, AsText(bytes));
    EXPECT_EQ(ImagesFolderToPdf(pages.path(), out / "r", 72), c.written);
    EXPECT_EQ(EntriesOf(out.path()), c.written ? TextArray{"r.pdf"} : TextArray{});
    if (c.written) {
      auto written = ReadWrittenPdf(out / "r.pdf");
      ASSERT_TRUE(written);
      EXPECT_EQ(written->size(), c.files.size());
    }
  }
}

// Each page is the source page's size: its pixels at the resolution they were rendered at, within
// a point, up to an A3 page at 1000 dpi (far beyond 14400 pixels).
TEST(ImagesFolderToPdf, PagesOfTheSourcePagesSizeAtEveryResolution) {
  const struct {
    double width, height;   // the source page, in points
    int dpi;
  } cases[] = {{612, 792, 72}, {612, 792, 200}, {595, 842, 200}, {842, 1191, 1000}, {1191, 842, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.dpi));
    int width = static_cast<int>(c.width * c.dpi / 72 + 0.5), height = static_cast<int>(c.height * c.dpi / 72 + 0.5);
    TestFolder pages, out;
    // A one-bit page, as small to write as a blank rendered page.
    ByteArray rows(static_cast<size_t>((width + 7) / 8) * height, 0xFF);
    pages.Write("p_1.png", AsText(EncodeTestPngRows(width, height, PNG_COLOR_TYPE_GRAY, 1, false, rows)));
    ASSERT_TRUE(ImagesFolderToPdf(pages.path(), out / "r", c.dpi));
    auto written = ReadWrittenPdf(out / "r.pdf");
    ASSERT_TRUE(written);
    ASSERT_EQ(written->size(), 1u);
    const WrittenPage& page = (*written)[0];
    EXPECT_NEAR(page.width, c.width, 1.0);
    EXPECT_NEAR(page.height, c.height, 1.0);
    EXPECT_NEAR(page.w, page.width, 0.01);
    EXPECT_NEAR(page.h, page.height, 0.01);
    ASSERT_EQ(page.images.size(), 1u);
    EXPECT_EQ(page.images[0].width, width);
    EXPECT_EQ(page.images[0].height, height);
  }
}

// A page added where there is none, or to a document that already failed, records an error and
// draws nothing.
TEST(AddFullPageImage, NeedsAPageAndAWorkingDocument) {
  auto image = [] {
    PdfImageStream prepared;
    EXPECT_EQ(PreparePdfImage(EncodeTestPng(8, 8, 3), true, &prepared), HPDF_STATUS{HPDF_OK});
    return prepared;
  };
  PdfDocument document;
  EXPECT_FALSE(AddFullPageImage(document, HPDF_OK, image(), 72));
  EXPECT_EQ(document.error(), HPDF_STATUS{HPDF_INVALID_PAGE});
  document.ClearError();
  HPDF_AddPage(document.get());
  EXPECT_FALSE(AddFullPageImage(document, HPDF_INVALID_IMAGE, PdfImageStream(), 72));
  EXPECT_EQ(document.error(), HPDF_STATUS{HPDF_INVALID_IMAGE});
  HPDF_AddPage(document.get());
  EXPECT_FALSE(AddFullPageImage(document, HPDF_OK, image(), 72));
  EXPECT_EQ(document.error(), HPDF_STATUS{HPDF_INVALID_IMAGE});
}
