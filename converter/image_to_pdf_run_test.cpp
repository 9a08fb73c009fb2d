// The images-to-PDF run's page routine, read back with the PDF structure library.
#include "converter/image_to_pdf_run.h"

#include <gtest/gtest.h>

#include "converter/image_page_layout.h"
#include "converter/pdf_reader_test_support.h"
#include "tests/test_folder.h"

namespace {

// A4 and A3 pages at their true sizes in points, portrait and landscape, whatever the image's
// own size; an own-size page is as large in points as the image in pixels.
TEST(AddImagePage, PagesAtTheirTrueSizes) {
  const struct {
    int imageWidth, imageHeight, pageSize, orientation;
    double width, height;
  } cases[] = {
      {1200, 1600, kA4Page, kAutomaticOrientation, 595, 842}, {1600, 1200, kA4Page, kAutomaticOrientation, 842, 595},
      {1600, 1200, kA4Page, kPortrait, 595, 842},             {300, 200, kA3Page, kPortrait, 842, 1191},
      {300, 200, kA3Page, kLandscape, 1191, 842},             {640, 480, kOwnSizePage, kPortrait, 640, 480},
  };
  TestFolder folder;
  PdfDocument document;
  for (const auto& c : cases) {
    ImageToPdfSettings settings;
    settings.pageSize = c.pageSize;
    settings.orientation = c.orientation;
    settings.margins = kWideMargins;
    ByteArray jpeg = EncodeTestJpeg(c.imageWidth, c.imageHeight);
    std::string path = folder / (std::to_string(c.imageWidth) + "x" + std::to_string(c.imageHeight) + ".jpg");
    ASSERT_TRUE(WriteWholeFile(path, jpeg));
    ASSERT_TRUE(AddImagePage(document, path, settings));
  }
  ASSERT_TRUE(document.Save(folder / "sizes.pdf"));
  auto pages = ReadWrittenPdf(folder / "sizes.pdf");
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), std::size(cases));
  for (size_t i = 0; i < pages->size(); ++i) {
    SCOPED_TRACE(i);
    const WrittenPage& page = (*pages)[i];
    EXPECT_EQ(page.width, cases[i].width);
    EXPECT_EQ(page.height, cases[i].height);
    // The image stays inside the page, centred.
    EXPECT_GE(page.x, 0);
    EXPECT_LE(page.x + page.w, page.width + 0.75);
    EXPECT_NEAR(page.x * 2 + page.w, page.width, 1.5);
  }
}

// A PNG that does not decode adds no page and records its error.
TEST(AddImagePage, AFailedImageAddsNoPage) {
  TestFolder folder;
  ByteArray png = EncodeTestPng(10, 10, 3);
  png[png.size() - 16] ^= 0x55;   // the image data's CRC
  std::string path = folder / "broken.png";
  ASSERT_TRUE(WriteWholeFile(path, png));
  PdfDocument document;
  EXPECT_FALSE(AddImagePage(document, path, ImageToPdfSettings()));
  EXPECT_EQ(document.error(), HPDF_STATUS{HPDF_INVALID_PNG_IMAGE});
  EXPECT_EQ(HPDF_GetCurrentPage(document.get()), nullptr);
}

}  // namespace
