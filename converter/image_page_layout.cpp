#include "converter/image_page_layout.h"

#include <algorithm>

namespace {

struct PaperSize {
  int longSide, shortSide;   // points
  int margins[3][2];         // pixels: horizontal, vertical, by margin choice; they do not turn with the page
};

constexpr PaperSize kA4 = {842, 595, {{0, 0}, {39, 56}, {19, 28}}};
constexpr PaperSize kA3 = {1191, 842, {{0, 0}, {56, 79}, {28, 39}}};

// The grid the page is laid out on: a quarter point, in which a pixel of 1/96 inch is three.
constexpr int kQuartersPerPoint = 4;
constexpr int kQuartersPerPixel = 3;

constexpr double kEpsilon = 1e-7;

// A side scaled from `side` in the proportion to / from (to < from), truncated, and never below
// one pixel. In integers: a square picture fitted to a side of 842 pt is 842 pt the other way too,
// where the same sum in floating point comes out a hair short and truncates a quarter point lower.
int Scaled(long long side, int to, long long from) {
  return std::max(static_cast<int>(side * to / from), kQuartersPerPixel);
}

}  // namespace

ImagePageLayout LayOutImagePage(int imageWidth, int imageHeight, int pageSize, int orientation, int margins) {
  if (pageSize != kA4Page && pageSize != kA3Page) {
    return {double(imageWidth), double(imageHeight), 0, 0, double(imageWidth), double(imageHeight)};
  }
  const PaperSize& paper = pageSize == kA4Page ? kA4 : kA3;
  if (margins < kNoMargins || margins > kNarrowMargins) margins = kNoMargins;
  const int mH = paper.margins[margins][0] * kQuartersPerPixel, mV = paper.margins[margins][1] * kQuartersPerPixel;
  const bool landscape = orientation == kLandscape || (orientation != kPortrait && imageHeight < imageWidth);
  const int pw = (landscape ? paper.longSide : paper.shortSide) * kQuartersPerPoint;
  const int ph = (landscape ? paper.shortSide : paper.longSide) * kQuartersPerPoint;
  const int aW = pw - 2 * mH, aH = ph - 2 * mV;
  const long long W = static_cast<long long>(imageWidth) * kQuartersPerPixel;
  const long long H = static_cast<long long>(imageHeight) * kQuartersPerPixel;

  const bool heightBound = landscape ? double(W) / double(H) - double(aW) / aH <= kEpsilon
                                     : double(H) / double(W) - double(aH) / aW > kEpsilon;
  int w, h;
  if (heightBound && H > aH) {
    h = aH;
    w = Scaled(W, aH, H);
  } else if (!heightBound && W > aW) {
    w = aW;
    h = Scaled(H, aW, W);
  } else {
    // Within the area: the image keeps its own size.
    w = static_cast<int>(W);
    h = static_cast<int>(H);
  }
  // Centred: half the space left on each side, which is the margin itself for a side that fills
  // its area.
  constexpr double q = kQuartersPerPoint;
  return {pw / q, ph / q, (pw - w) / (2 * q), (ph - h) / (2 * q), w / q, h / q};
}
