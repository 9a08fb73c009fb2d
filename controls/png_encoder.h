// PNG files written with libpng from 32-bit pixel rows, set for speed: long images of rendered
// pages are large, mostly white, and wanted quickly.
#pragma once

#include <cstddef>
#include <memory>

#include "controls/row_encoders.h"
#include "foundation/text.h"

// Whether every pixel of the rows (blue, green, red, an unused byte) is grey: blue, green and red
// equal, as on pages of black text.
bool AllGreyBgrx(const unsigned char* top, int width, int height, ptrdiff_t stride);

// A PNG (8 bits a sample, no alpha) written row by row into out: one grey sample a pixel when grey
// is set (the green sample is taken), else RGB. Null when the size is not positive or libpng,
// memory or the first write fails.
std::unique_ptr<RowEncoder> StartPngRows(int width, int height, bool grey, EncodedOutput& out);

// A PNG of the rows: blue, green, red and an unused byte a pixel, the first row at top and each
// stride bytes after the one above. Grey when every pixel is grey, else RGB. False, with png
// untouched, when the size is not positive or libpng or memory fails.
bool EncodeBgrxPng(const unsigned char* top, int width, int height, ptrdiff_t stride, ByteArray* png);
