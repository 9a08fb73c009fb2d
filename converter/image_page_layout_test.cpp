#include "converter/image_page_layout.h"

#include <gtest/gtest.h>

#include <cmath>

// In the layout's own namespace, where the test library looks for it when a comparison fails.
void PrintTo(const ImagePageLayout& l, std::ostream* out) {
  *out << "page " << l.pageWidth << "x" << l.pageHeight << ", image at " << l.x << "," << l.y << " size "
       << l.width << "x" << l.height;
}

namespace {

struct LayoutCase {
  int imageWidth, imageHeight, pageSize, orientation, margins;
  ImagePageLayout expected;
};

void CheckAll(const std::vector<LayoutCase>& cases) {
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(LayOutImagePage(c.imageWidth, c.imageHeight, c.pageSize, c.orientation, c.margins), c.expected)
        << c.imageWidth << "x" << c.imageHeight << " size " << c.pageSize << " orientation " << c.orientation
        << " margins " << c.margins;
  }
}

// Worked through by hand: a pixel is 0.75 pt and the margins are 39 x 56 pixels (29.25 x 42 pt)
// wide on A4, 56 x 79 (42 x 59.25 pt) on A3, half that narrow.
TEST(LayOutImagePage, WorkedExamples) {
  CheckAll({
      // 1200 x 900 pt into 783.5 x 511: height-bound, 511 x 4/3 = 681.33 kept to the quarter point
      // below, and centred.
      {1600, 1200, kA4Page, kAutomaticOrientation, kWideMargins, {842, 595, 80.375, 42, 681.25, 511}},
      {1200, 1600, kA4Page, kAutomaticOrientation, kWideMargins, {595, 842, 29.25, 63.375, 536.5, 715.25}},
      // 225 x 150 pt fits: its own size, centred.
      {300, 200, kA4Page, kPortrait, kNarrowMargins, {595, 842, 185, 346, 225, 150}},
      // 1500 x 750 pt into 758 x 1072.5: width-bound, 758 x 379.
      {2000, 1000, kA3Page, kPortrait, kWideMargins, {842, 1191, 42, 406, 758, 379}},
      // Own size: one point a pixel; orientation and margins have no effect.
      {640, 480, kOwnSizePage, kLandscape, kWideMargins, {640, 480, 0, 0, 640, 480}},
      {640, 480, kOwnSizePage, kPortrait, kNarrowMargins, {640, 480, 0, 0, 640, 480}},
  });
}

TEST(LayOutImagePage, SquareImagesGetPortraitPages) {
  CheckAll({
      {900, 900, kA4Page, kAutomaticOrientation, kNoMargins, {595, 842, 0, 123.5, 595, 595}},
      {1500, 1500, kA3Page, kAutomaticOrientation, kNarrowMargins, {842, 1191, 21, 195.5, 800, 800}},
      // Fitted to the width and exactly as high: no truncation of a sum that misses a whole number.
      {65500, 65500, kA3Page, kAutomaticOrientation, kNoMargins, {842, 1191, 0, 174.5, 842, 842}},
  });
}

// A 2400 x 1800 image on every size, orientation and margin: the margins stay horizontal and
// vertical whichever way the page turns.
TEST(LayOutImagePage, EveryOrientationMarginAndSize) {
  CheckAll({
      {2400, 1800, 1, 0, 0, {842, 595, 24.375, 0, 793.25, 595}},
      {2400, 1800, 1, 0, 1, {842, 595, 80.375, 42, 681.25, 511}},
      {2400, 1800, 1, 0, 2, {842, 595, 52.375, 21, 737.25, 553}},
      {2400, 1800, 1, 1, 0, {595, 842, 0, 197.875, 595, 446.25}},
      {2400, 1800, 1, 1, 1, {595, 842, 29.25, 219.875, 536.5, 402.25}},
      {2400, 1800, 1, 1, 2, {595, 842, 14.25, 208.625, 566.5, 424.75}},
      {2400, 1800, 1, 2, 0, {842, 595, 24.375, 0, 793.25, 595}},
      {2400, 1800, 1, 2, 1, {842, 595, 80.375, 42, 681.25, 511}},
      {2400, 1800, 1, 2, 2, {842, 595, 52.375, 21, 737.25, 553}},
      {2400, 1800, 2, 0, 0, {1191, 842, 34.25, 0, 1122.5, 842}},
      {2400, 1800, 2, 0, 1, {1191, 842, 113.25, 59.25, 964.5, 723.5}},
      {2400, 1800, 2, 0, 2, {1191, 842, 73.25, 29.25, 1044.5, 783.5}},
      {2400, 1800, 2, 1, 0, {842, 1191, 0, 279.75, 842, 631.5}},
      {2400, 1800, 2, 1, 1, {842, 1191, 42, 311.25, 758, 568.5}},
      {2400, 1800, 2, 1, 2, {842, 1191, 21, 295.5, 800, 600}},
      {2400, 1800, 2, 2, 0, {1191, 842, 34.25, 0, 1122.5, 842}},
      {2400, 1800, 2, 2, 1, {1191, 842, 113.25, 59.25, 964.5, 723.5}},
      {2400, 1800, 2, 2, 2, {1191, 842, 73.25, 29.25, 1044.5, 783.5}},
  });
}

TEST(LayOutImagePage, TallOnLandscapeWideOnPortraitAndSmallImages) {
  CheckAll({
      {500, 3000, kA4Page, kLandscape, kWideMargins, {842, 595, 378.5, 42, 85, 511}},
      {3000, 500, kA4Page, kPortrait, kWideMargins, {595, 842, 29.25, 376.375, 536.5, 89.25}},
      // Smaller than the area: kept at its own size and centred, never enlarged.
      {200, 300, kA3Page, kLandscape, kNoMargins, {1191, 842, 520.5, 308.5, 150, 225}},
      // 1123 x 794 pixels are 842.25 x 595.5 pt, a little more than the page: scaled to its height.
      {1123, 794, kA4Page, kAutomaticOrientation, kNoMargins, {842, 595, 0.25, 0, 841.5, 595}},
      // The largest picture that fits A4 unscaled.
      {1122, 793, kA4Page, kAutomaticOrientation, kNoMargins, {842, 595, 0.25, 0.125, 841.5, 594.75}},
  });
}

// Strips so thin that the scaled side truncates to nothing are drawn one pixel (0.75 pt) thick,
// centred.
TEST(LayOutImagePage, ThinStripsKeepASideOfOnePixel) {
  CheckAll({
      {14400, 3, kA4Page, kAutomaticOrientation, kNoMargins, {842, 595, 0, 297.125, 842, 0.75}},
      {14400, 3, kA4Page, kPortrait, kNoMargins, {595, 842, 0, 420.625, 595, 0.75}},
      {14400, 3, kA3Page, kAutomaticOrientation, kWideMargins, {1191, 842, 42, 420.625, 1107, 0.75}},
      {3, 14400, kA4Page, kAutomaticOrientation, kNoMargins, {595, 842, 297.125, 0, 0.75, 842}},
      {2, 14400, kA3Page, kLandscape, kNarrowMargins, {1191, 842, 595.125, 29.25, 0.75, 783.5}},
      // Thin but not scaled to nothing: 14400 x 40 pixels into 595 pt wide is 1.65 pt, kept to 1.5.
      {14400, 40, kA4Page, kPortrait, kNoMargins, {595, 842, 0, 420.25, 595, 1.5}},
  });
}

// Every page size, orientation and margin with pictures of many shapes, those that fill a side of
// the page among them: the page has its true size; the picture lies inside the margins, exactly
// centred, at its own size (0.75 pt a pixel) when that fits and otherwise fitted, one side as long
// as its area, the other in the picture's proportion to within a quarter point; every value a
// multiple of 1/8 pt, which the written numbers hold exactly.
TEST(LayOutImagePage, FittedCentredAndInsideTheMarginsEverywhere) {
  const struct {
    int pageSize;
    double shortSide, longSide;
    double margins[3][2];   // horizontal, vertical in points
  } papers[] = {
      {kA4Page, 595, 842, {{0, 0}, {29.25, 42}, {14.25, 21}}},
      {kA3Page, 842, 1191, {{0, 0}, {42, 59.25}, {21, 29.25}}},
  };
  const int shapes[][2] = {
      // Pictures that filled the old 1/96-inch pages (794 x 1123 and 1123 x 1589) exactly, and
      // their turned forms.
      {794, 1123}, {1123, 794}, {1123, 1589}, {1589, 1123}, {794, 1589}, {1589, 794},
      // Photos and scans.
      {4000, 3000}, {3000, 4000}, {2480, 3508}, {3508, 2480}, {4961, 7016}, {1920, 1080}, {1080, 1920},
      // Squares, strips, pictures a pixel either side of fitting, and small ones.
      {5000, 5000}, {1000, 1000}, {14400, 3}, {3, 14400}, {12000, 800}, {800, 12000},
      {1122, 793}, {1123, 793}, {793, 1122}, {793, 1123}, {1588, 1122}, {1588, 1123},
      {1, 1}, {300, 200}, {65500, 65500}, {65500, 1}, {1, 65500},
  };
  auto onGrid = [](double v) { return v * 8 == std::floor(v * 8); };
  for (const auto& paper : papers) {
    for (int orientation : {kAutomaticOrientation, kPortrait, kLandscape}) {
      for (int margins : {kNoMargins, kWideMargins, kNarrowMargins}) {
        for (const auto& shape : shapes) {
          const int W = shape[0], H = shape[1];
          SCOPED_TRACE(testing::Message() << W << "x" << H << " size " << paper.pageSize << " orientation "
                                          << orientation << " margins " << margins);
          const ImagePageLayout l = LayOutImagePage(W, H, paper.pageSize, orientation, margins);
          const bool landscape = orientation == kLandscape || (orientation == kAutomaticOrientation && H < W);
          EXPECT_EQ(l.pageWidth, landscape ? paper.longSide : paper.shortSide);
          EXPECT_EQ(l.pageHeight, landscape ? paper.shortSide : paper.longSide);
          const double mH = paper.margins[margins][0], mV = paper.margins[margins][1];
          const double aW = l.pageWidth - 2 * mH, aH = l.pageHeight - 2 * mV;
          // Centred exactly, inside the margins.
          EXPECT_EQ(l.x * 2 + l.width, l.pageWidth);
          EXPECT_EQ(l.y * 2 + l.height, l.pageHeight);
          EXPECT_GE(l.x, mH);
          EXPECT_GE(l.y, mV);
          for (double v : {l.x, l.y, l.width, l.height}) EXPECT_TRUE(onGrid(v)) << v;
          // Never enlarged; at its own size when that fits.
          const double ownW = W * 0.75, ownH = H * 0.75;
          EXPECT_LE(l.width, ownW);
          EXPECT_LE(l.height, ownH);
          if (ownW <= aW && ownH <= aH) {
            EXPECT_EQ(l.width, ownW);
            EXPECT_EQ(l.height, ownH);
            continue;
          }
          // Fitted: one side fills its area, the other keeps the proportion (a side is never
          // drawn below one pixel).
          const bool fillsWidth = l.width == aW, fillsHeight = l.height == aH;
          EXPECT_TRUE(fillsWidth || fillsHeight);
          if (fillsWidth) {
            const double proportional = aW / W * H;
            EXPECT_LE(l.height, std::max(proportional, 0.75));
            EXPECT_GT(l.height, proportional - 0.25);
          } else {
            const double proportional = aH / H * W;
            EXPECT_LE(l.width, std::max(proportional, 0.75));
            EXPECT_GT(l.width, proportional - 0.25);
          }
        }
      }
    }
  }
}

}  // namespace
