// PNG files written with libpng from 32-bit pixel rows, set for speed: long images of rendered
// pages are large, mostly white, and wanted quickly.
#pragma once

#include <cstddef>

#include "foundation/text.h"

// A PNG (8 bits a sample, no alpha) of the rows: blue, green, red and an unused byte a pixel, the
// first row at top and each stride bytes after the one above. Grey when every pixel is grey, else RGB. False, with png untouched, when
// the size is not positive or libpng or memory fails.
bool EncodeBgrxPng(const unsigned char* top, int width, int height, ptrdiff_t stride, ByteArray* png);
