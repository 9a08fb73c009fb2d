// PNG files of every valid kind (bit depths 1 to 16, palette, grey, alpha, tRNS, interlaced) decoded
// with libpng to 8-bit pixels. Gamma is not applied: the samples are taken as they are stored.
#pragma once

#include <cstddef>

#include "foundation/text.h"

struct DecodedImage {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;   // an alpha channel or a tRNS chunk: RGBA pixels, else RGB
  ByteArray pixels;        // rows from the top, no padding
};

// The largest image accepted, counted as 8-bit RGBA bytes: a header's claimed size is checked
// against it before anything is allocated, so that a damaged or hostile header cannot exhaust a
// 32-bit process.
inline constexpr size_t kMaxDecodedPngBytes = size_t{256} << 20;

// True with image filled; false, with image left empty, for bytes that are not a whole, valid PNG
// (wrong signature, truncated, bad CRC of a critical chunk, damaged image data) or are too large.
bool DecodePngPixels(const ByteArray& bytes, DecodedImage* image);
