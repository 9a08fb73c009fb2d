// Where an image goes on its page in the images-to-PDF run: the page size (the image's own, A4 or
// A3), the orientation and the margins, the image scaled down to fit the area inside the margins
// and centred, never enlarged. Everything in PDF points.
//
// A page of the image's own size is as large in points as the image in pixels and the image
// covers it. A4 and A3 pages have their true sizes (A4 595 x 842, A3 842 x 1191 portrait); on
// them an image pixel counts 1/96 inch (0.75 pt), and the margins are given in such pixels. The
// layout is worked out on that page in whole quarter points, so that a side that fills its area
// is exactly as long as the area, a scaled side (truncated toward zero) never passes it, and the
// drawn rectangle is exactly centred; every value is a multiple of 1/8 point, which the PDF's
// numbers hold exactly. A scaled side is never drawn below one pixel (a 14400 x 3 strip on A4 is
// 842 x 0.75, not 842 x 0).
#pragma once

enum ImagePageSize { kOwnSizePage = 0, kA4Page = 1, kA3Page = 2 };
enum ImagePageOrientation { kAutomaticOrientation = 0, kPortrait = 1, kLandscape = 2 };
enum ImagePageMargins { kNoMargins = 0, kWideMargins = 1, kNarrowMargins = 2 };

struct ImagePageLayout {
  double pageWidth, pageHeight;
  double x, y, width, height;   // the drawn rectangle; y from the bottom edge of the page
  bool operator==(const ImagePageLayout&) const = default;
};

// Orientation and margins apply to A4 and A3 only. Selections outside the lists count as their
// first item.
ImagePageLayout LayOutImagePage(int imageWidth, int imageHeight, int pageSize, int orientation, int margins);
