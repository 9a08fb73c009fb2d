#include "converter/image_page_layout.h"

#include <gtest/gtest.h>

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

TEST(LayOutImagePage, WorkedExamples) {
  CheckAll({
      {1600, 1200, kA4Page, kAutomaticOrientation, kWideMargins, {1123, 794, 107, 56, 909, 682}},
      {1200, 1600, kA4Page, kAutomaticOrientation, kWideMargins, {794, 1123, 39, 84, 716, 954}},
      {300, 200, kA4Page, kPortrait, kNarrowMargins, {794, 1123, 247, 461, 300, 200}},
      {2000, 1000, kA3Page, kPortrait, kWideMargins, {1123, 1589, 56, 542, 1011, 505}},
      // Own size: orientation and margins have no effect.
      {640, 480, kOwnSizePage, kLandscape, kWideMargins, {640, 480, 0, 0, 640, 480}},
      {640, 480, kOwnSizePage, kPortrait, kNarrowMargins, {640, 480, 0, 0, 640, 480}},
  });
}

TEST(LayOutImagePage, SquareImagesGetPortraitPages) {
  CheckAll({
      {900, 900, kA4Page, kAutomaticOrientation, kNoMargins, {794, 1123, 0, 164, 794, 794}},
      {1500, 1500, kA3Page, kAutomaticOrientation, kNarrowMargins, {1123, 1589, 28, 261, 1067, 1067}},
  });
}

// A 2400 x 1800 image on every size, orientation and margin: the margins stay horizontal and
// vertical whichever way the page turns.
TEST(LayOutImagePage, EveryOrientationMarginAndSize) {
  CheckAll({
      {2400, 1800, 1, 0, 0, {1123, 794, 32, 0, 1058, 794}},
      {2400, 1800, 1, 0, 1, {1123, 794, 107, 56, 909, 682}},
      {2400, 1800, 1, 0, 2, {1123, 794, 70, 28, 983, 738}},
      {2400, 1800, 1, 1, 0, {794, 1123, 0, 264, 794, 595}},
      {2400, 1800, 1, 1, 1, {794, 1123, 39, 293, 716, 537}},
      {2400, 1800, 1, 1, 2, {794, 1123, 19, 278, 756, 567}},
      {2400, 1800, 1, 2, 0, {1123, 794, 32, 0, 1058, 794}},
      {2400, 1800, 1, 2, 1, {1123, 794, 107, 56, 909, 682}},
      {2400, 1800, 1, 2, 2, {1123, 794, 70, 28, 983, 738}},
      {2400, 1800, 2, 0, 0, {1589, 1123, 46, 0, 1497, 1123}},
      {2400, 1800, 2, 0, 1, {1589, 1123, 151, 79, 1286, 965}},
      {2400, 1800, 2, 0, 2, {1589, 1123, 98, 39, 1393, 1045}},
      {2400, 1800, 2, 1, 0, {1123, 1589, 0, 373, 1123, 842}},
      {2400, 1800, 2, 1, 1, {1123, 1589, 56, 415, 1011, 758}},
      {2400, 1800, 2, 1, 2, {1123, 1589, 28, 394, 1067, 800}},
      {2400, 1800, 2, 2, 0, {1589, 1123, 46, 0, 1497, 1123}},
      {2400, 1800, 2, 2, 1, {1589, 1123, 151, 79, 1286, 965}},
      {2400, 1800, 2, 2, 2, {1589, 1123, 98, 39, 1393, 1045}},
  });
}

TEST(LayOutImagePage, TallOnLandscapeWideOnPortraitAndSmallImages) {
  CheckAll({
      {500, 3000, kA4Page, kLandscape, kWideMargins, {1123, 794, 505, 56, 113, 682}},
      {3000, 500, kA4Page, kPortrait, kWideMargins, {794, 1123, 39, 502, 716, 119}},
      // Smaller than the area: kept at its own size and centred, never enlarged.
      {200, 300, kA3Page, kLandscape, kNoMargins, {1589, 1123, 694, 411, 200, 300}},
      // Exactly the page.
      {1123, 794, kA4Page, kAutomaticOrientation, kNoMargins, {1123, 794, 0, 0, 1123, 794}},
  });
}

// Strips so thin that the scaled side truncates to nothing are drawn one unit thick, centred.
TEST(LayOutImagePage, ThinStripsKeepASideOfOneUnit) {
  CheckAll({
      {14400, 3, kA4Page, kAutomaticOrientation, kNoMargins, {1123, 794, 0, 396, 1123, 1}},
      {14400, 3, kA4Page, kPortrait, kNoMargins, {794, 1123, 0, 561, 794, 1}},
      {14400, 3, kA3Page, kAutomaticOrientation, kWideMargins, {1589, 1123, 56, 561, 1477, 1}},
      {3, 14400, kA4Page, kAutomaticOrientation, kNoMargins, {794, 1123, 396, 0, 1, 1123}},
      {2, 14400, kA3Page, kLandscape, kNarrowMargins, {1589, 1123, 794, 39, 1, 1045}},
      // Thin but not scaled to nothing: as before.
      {14400, 40, kA4Page, kPortrait, kNoMargins, {794, 1123, 0, 560, 794, 2}},
  });
}

}  // namespace

namespace {

// A4 and A3 pages come out at their true sizes in points, in both orientations; the layout's
// units scale by 72/96, and an own-size page keeps one point a pixel.
TEST(ImagePageInPoints, TrueSizesAndScaledPlacement) {
  const struct {
    ImagePageLayout layout;
    int pageSize;
    ImagePagePoints expected;
  } cases[] = {
      {{794, 1123, 39, 84, 716, 954}, kA4Page, {595, 842, 29.25, 63, 537, 715.5}},
      {{1123, 794, 107, 56, 909, 682}, kA4Page, {842, 595, 80.25, 42, 681.75, 511.5}},
      {{1123, 1589, 56, 542, 1011, 505}, kA3Page, {842, 1191, 42, 406.5, 758.25, 378.75}},
      {{1589, 1123, 151, 79, 1286, 965}, kA3Page, {1191, 842, 113.25, 59.25, 964.5, 723.75}},
      {{640, 480, 0, 0, 640, 480}, kOwnSizePage, {640, 480, 0, 0, 640, 480}},
  };
  for (const auto& c : cases) {
    ImagePagePoints got = ImagePageInPoints(c.layout, c.pageSize);
    EXPECT_EQ(got, c.expected) << c.layout.pageWidth << "x" << c.layout.pageHeight;
  }
}

}  // namespace
