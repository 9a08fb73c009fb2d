// Where an image goes on its page in the images-to-PDF run: the page size (the image's own, A4 or
// A3 in units of one pixel each), the orientation and the margins, the image scaled down to fit
// the area inside the margins and centred, never enlarged. Integer results truncate toward zero,
// except that a scaled side is never drawn below one unit (a 14400 x 3 strip on A4 is 794 x 1,
// not 794 x 0).
#pragma once

enum ImagePageSize { kOwnSizePage = 0, kA4Page = 1, kA3Page = 2 };
enum ImagePageOrientation { kAutomaticOrientation = 0, kPortrait = 1, kLandscape = 2 };
enum ImagePageMargins { kNoMargins = 0, kWideMargins = 1, kNarrowMargins = 2 };

struct ImagePageLayout {
  int pageWidth, pageHeight;
  int x, y, width, height;   // the drawn rectangle; y from the bottom edge of the page
  bool operator==(const ImagePageLayout&) const = default;
};

// Orientation and margins apply to A4 and A3 only. Selections outside the lists count as their
// first item.
ImagePageLayout LayOutImagePage(int imageWidth, int imageHeight, int pageSize, int orientation, int margins);

// The layout in PDF points. A4 and A3 are laid out above in units of 1/96 inch, one pixel each at
// the screen's resolution; the PDF measures in points of 1/72 inch, so page, margins and image are
// written at 72/96 of their units, the page's sides in whole points (A4 595 x 842, A3 842 x 1191
// portrait, their true sizes). A page of the image's own size keeps one point a pixel.
struct ImagePagePoints {
  double pageWidth, pageHeight;
  double x, y, width, height;
  bool operator==(const ImagePagePoints&) const = default;
};
ImagePagePoints ImagePageInPoints(const ImagePageLayout& layout, int pageSize);
