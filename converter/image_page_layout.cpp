#include "converter/image_page_layout.h"

#include <algorithm>

namespace {

struct PaperSize {
  int longSide, shortSide;
  int margins[3][2];   // horizontal, vertical, by margin choice; they do not turn with the page
};

// An A4 page is 794 x 1123 units, one per pixel at 96 dpi; A3 is 1589 units long, not 1587.
constexpr PaperSize kA4 = {1123, 794, {{0, 0}, {39, 56}, {19, 28}}};
constexpr PaperSize kA3 = {1589, 1123, {{0, 0}, {56, 79}, {28, 39}}};

constexpr double kEpsilon = 1e-7;

}  // namespace

ImagePageLayout LayOutImagePage(int imageWidth, int imageHeight, int pageSize, int orientation, int margins) {
  const int W = imageWidth, H = imageHeight;
  if (pageSize != kA4Page && pageSize != kA3Page) return {W, H, 0, 0, W, H};
  const PaperSize& paper = pageSize == kA4Page ? kA4 : kA3;
  if (margins < kNoMargins || margins > kNarrowMargins) margins = kNoMargins;
  const int mH = paper.margins[margins][0], mV = paper.margins[margins][1];
  bool landscape = orientation == kLandscape || (orientation != kPortrait && H < W);
  const int pw = landscape ? paper.longSide : paper.shortSide;
  const int ph = landscape ? paper.shortSide : paper.longSide;
  const int aW = pw - 2 * mH, aH = ph - 2 * mV;

  bool heightBound = landscape ? double(W) / H - double(aW) / aH <= kEpsilon
                               : double(H) / W - double(aH) / aW > kEpsilon;
  int x, y, w, h;
  if (heightBound) {
    if (H - aH > kEpsilon) {
      h = aH;
      w = std::max(static_cast<int>(double(h) / H * W), 1);
      y = mV;
    } else {
      h = H;
      w = W;
      y = (ph - h) / 2;
    }
    x = (pw - w) / 2;
  } else {
    if (W - aW > kEpsilon) {
      w = aW;
      h = std::max(static_cast<int>(double(w) / W * H), 1);
      x = mH;
    } else {
      w = W;
      h = H;
      x = (pw - w) / 2;
    }
    y = (ph - h) / 2;
  }
  return {pw, ph, x, y, w, h};
}

ImagePagePoints ImagePageInPoints(const ImagePageLayout& layout, int pageSize) {
  if (pageSize != kA4Page && pageSize != kA3Page) {
    return {double(layout.pageWidth), double(layout.pageHeight), double(layout.x),
            double(layout.y),         double(layout.width),      double(layout.height)};
  }
  constexpr double kPointsPerUnit = 72.0 / 96.0;
  return {double(layout.pageWidth * 72 / 96), double(layout.pageHeight * 72 / 96),
          layout.x * kPointsPerUnit,          layout.y * kPointsPerUnit,
          layout.width * kPointsPerUnit,      layout.height * kPointsPerUnit};
}
