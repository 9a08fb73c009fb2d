// The images-to-PDF run's page routine, read back with the PDF structure library.
#include "converter/image_to_pdf_run.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    EXPECT_LE(page.x + page.w, page.width);
    EXPECT_EQ(page.x * 2 + page.w, page.width);
    EXPECT_EQ(page.y * 2 + page.h, page.height);
  }
}

// The rectangle the image's unit square is drawn onto, from the six numbers of its matrix.
struct DrawnBox {
  double left, bottom, right, top;
};
DrawnBox BoxOf(const std::vector<double>& m) {
  DrawnBox box{1e9, 1e9, -1e9, -1e9};
  for (double u : {0.0, 1.0}) {
    for (double v : {0.0, 1.0}) {
      double x = m[0] * u + m[2] * v + m[4], y = m[1] * u + m[3] * v + m[5];
      box = {std::min(box.left, x), std::min(box.bottom, y), std::max(box.right, x), std::max(box.top, y)};
    }
  }
  return box;
}

// Pictures about as large as the page or larger, in every page size, orientation and margin, one
// document per page size, read back with the PDF structure library: each is drawn inside the media
// box, inside the margins and exactly centred; one too large for its area is fitted with its
// proportions, a side of it running from margin to margin (on a page without margins, from one
// edge of the page to the other). Among them the pictures that filled the old 1/96-inch pages
// (794 x 1123 on A4, 1123 x 1589 on A3), once drawn past the page's edge.
TEST(AddImagePage, PicturesThatFillASideLieInsideThePageCentred) {
  const int shapes[][2] = {{794, 1123}, {1123, 794}, {1123, 1589}, {1589, 1123}, {1600, 1200},
                           {1200, 1600}, {1200, 1200}, {2400, 400},  {400, 2400}};
  const struct {
    int pageSize;
    double margins[3][2];   // horizontal, vertical in points
  } papers[] = {{kA4Page, {{0, 0}, {29.25, 42}, {14.25, 21}}}, {kA3Page, {{0, 0}, {42, 59.25}, {21, 29.25}}}};
  TestFolder folder;
  std::vector<std::string> paths;
  for (const auto& shape : shapes) {
    std::string path = folder / (std::to_string(shape[0]) + "x" + std::to_string(shape[1]) + ".jpg");
    ASSERT_TRUE(WriteWholeFile(path, EncodeTestJpeg(shape[0], shape[1])));
    paths.push_back(path);
  }
  for (const auto& paper : papers) {
    struct Placed {
      int orientation, margins, shape;
    };
    std::vector<Placed> placed;
    PdfDocument document;
    for (int orientation : {kAutomaticOrientation, kPortrait, kLandscape}) {
      for (int margins : {kNoMargins, kWideMargins, kNarrowMargins}) {
        for (size_t shape = 0; shape < paths.size(); ++shape) {
          ImageToPdfSettings settings;
          settings.pageSize = paper.pageSize;
          settings.orientation = orientation;
          settings.margins = margins;
          ASSERT_TRUE(AddImagePage(document, paths[shape], settings));
          placed.push_back({orientation, margins, static_cast<int>(shape)});
        }
      }
    }
    std::string pdf = folder / ("size " + std::to_string(paper.pageSize) + ".pdf");
    ASSERT_TRUE(document.Save(pdf));
    auto pages = ReadWrittenPdf(pdf);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
      const WrittenPage& page = (*pages)[i];
      const int W = shapes[placed[i].shape][0], H = shapes[placed[i].shape][1];
      SCOPED_TRACE(testing::Message() << W << "x" << H << " size " << paper.pageSize << " orientation "
                                      << placed[i].orientation << " margins " << placed[i].margins);
      ASSERT_EQ(page.matrix.size(), 6u);
      const DrawnBox box = BoxOf(page.matrix);
      const double mH = paper.margins[placed[i].margins][0], mV = paper.margins[placed[i].margins][1];
      // Inside the media box and its margins.
      EXPECT_GE(box.left, mH);
      EXPECT_GE(box.bottom, mV);
      EXPECT_LE(box.right, page.width - mH);
      EXPECT_LE(box.top, page.height - mV);
      // Centred, to the written numbers' last digit.
      EXPECT_EQ(box.left + box.right, page.width);
      EXPECT_EQ(box.bottom + box.top, page.height);
      // At its own size when that fits (0.75 pt a pixel); otherwise fitted, one side as long as
      // the area, the other in proportion.
      const double w = box.right - box.left, h = box.top - box.bottom;
      if (W * 0.75 <= page.width - 2 * mH && H * 0.75 <= page.height - 2 * mV) {
        EXPECT_EQ(w, W * 0.75);
        EXPECT_EQ(h, H * 0.75);
        continue;
      }
      const bool fillsWidth = box.left == mH && box.right == page.width - mH;
      const bool fillsHeight = box.bottom == mV && box.top == page.height - mV;
      EXPECT_TRUE(fillsWidth || fillsHeight);
      EXPECT_NEAR(w / h, double(W) / H, 0.5 / std::min(w, h) * (double(W) / H + 1));
    }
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
