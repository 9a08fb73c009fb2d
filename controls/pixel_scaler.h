// Pixel arrays (COLORREF values row after row from the top, positions counted from 1) made from and
// written into a DibBitmap, and resized by nearest pixel or by block average. Scale factors are
// integer thousandths of a source pixel per target pixel; every division truncates.
#pragma once

#include <windows.h>

#include <vector>

#include "controls/dib_bitmap.h"

using PixelArray = std::vector<COLORREF>;

class PixelScaler {
 public:
  int ToPixels(DibBitmap& bitmap, PixelArray& pixels) const;
  int FromPixels(DibBitmap& bitmap, const PixelArray& pixels, int width, int height) const;
  // A position before the first element (x or y below 1) is a runtime error; past the end, 0.
  COLORREF PixelAt(const PixelArray& pixels, int width, int x, int y) const;
  // Returns the colour stored, 0 when nothing is stored.
  COLORREF SetPixelAt(PixelArray& pixels, int width, int x, int y, COLORREF colour) const;
  int ResizeNearest(const PixelArray& source, int sourceWidth, int sourceHeight, int targetWidth,
                    int targetHeight, PixelArray& target) const;
  int ResizeAverage(const PixelArray& source, int sourceWidth, int sourceHeight, int targetWidth,
                    int targetHeight, PixelArray& target) const;
};
