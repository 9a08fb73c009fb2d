/*
 * Converts a DibBitmap to and from a COLORREF array stored row after row from the top, reads and
 * writes single pixels by positions counted from 1, and resizes an array by nearest pixel or by
 * block average. Both resize rules start with StartResize, which checks the sizes, makes the
 * result array and derives per-axis scale factors in thousandths. EndOfSpan and SpanSamples then
 * turn each target position into source positions from those factors. ToPixels and both resizes
 * build their output apart and swap it in only on success, so on failure the caller's array is
 * left as it was.
 */
#include "controls/pixel_scaler.h"

#include <algorithm>
#include <new>

#include "controls/runtime_error.h"

namespace {

// Reported by PixelAt and SetPixelAt for a position before the first element.
constexpr char kIndexError[] = "数组下标超出范围";

// Source pixels per target pixel in thousandths, truncated: 5 source columns into 2 give 2500.
struct Factors {
  long long x;
  long long y;
};

// Reports failure instead of throwing when the count is negative, exceeds what a vector can hold,
// or cannot be allocated; INT_MAX by INT_MAX fails here.
bool TryMakePixels(PixelArray& pixels, long long count) {
  // Checked before the conversion: on a 32-bit build the count could wrap to a small size.
  if (count < 0 || static_cast<unsigned long long>(count) > pixels.max_size()) return false;
  try {
    pixels.assign(static_cast<size_t>(count), 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Sizes are tested one by one: two negative sides would multiply to a positive count.
bool HasPixels(const PixelArray& pixels, int width, int height) {
  // An array larger than width times height is accepted, and the extra elements are ignored.
  return width >= 1 && height >= 1 &&
         static_cast<long long>(width) * height <= static_cast<long long>(pixels.size());
}

// The common start of both rules. The result is built apart and handed over at the end, so the
// target is untouched on failure and may be the source array itself.
bool StartResize(const PixelArray& source, int sw, int sh, int dw, int dh, PixelArray& result,
                 Factors& factors) {
  if (!HasPixels(source, sw, sh) || dw < 1 || dh < 1) return false;
  if (!TryMakePixels(result, static_cast<long long>(dw) * dh)) return false;
  factors.x = static_cast<long long>(sw) * 1000 / dw;
  factors.y = static_cast<long long>(sh) * 1000 / dh;
  return true;
}

// Gives the last source position of target position p's span, clamped to 1: with factor 500 (2
// into 4), positions 1 to 4 compute 0, 1, 1, 2 and give 1, 1, 1, 2.
long long EndOfSpan(long long position, long long factor) {
  return std::max(1LL, position * factor / 1000);
}

// Source columns (or rows) sampled for target position p: the whole block pixels after the start
// of its span, then the end of the span once more.
void SpanSamples(long long p, long long factor, std::vector<long long>& samples) {
  samples.clear();
  // With factor 2500, p 1 gives start 0 and samples 1, 2, 2, and p 2 gives start 2 and samples 3,
  // 4, 5; a factor below 1000 adds no block pixels and leaves only the span end.
  long long start = (p - 1) * factor / 1000;
  for (long long k = 1; k <= factor / 1000; ++k) samples.push_back(start + k);
  samples.push_back(EndOfSpan(p, factor));
}

COLORREF AverageOf(const PixelArray& source, int sw, const std::vector<long long>& columns,
                   const std::vector<long long>& rows) {
  long long sums[3] = {0, 0, 0};
  for (long long row : rows) {
    // Rows and columns arrive counted from 1.
    const COLORREF* line = source.data() + (row - 1) * sw;
    for (long long column : columns) {
      COLORREF colour = line[column - 1];
      // COLORREF keeps red in the low byte, then green, then blue; the top byte is never read.
      sums[0] += colour & 0xFF;
      sums[1] += (colour >> 8) & 0xFF;
      sums[2] += (colour >> 16) & 0xFF;
    }
  }
  // A repeated sample is counted as often as it appears.
  long long count = static_cast<long long>(columns.size()) * rows.size();
  // Each channel is divided and truncated on its own: black once and (100, 201, 255) twice, each
  // taken in two rows, give (400/6, 804/6, 1020/6) = (66, 134, 170).
  return static_cast<COLORREF>(sums[0] / count + (sums[1] / count) * 256 +
                               (sums[2] / count) * 65536);
}

}  // namespace

// The bitmap is read with x and y from 0, top row first; pixels is swapped only after every read,
// so it is unchanged when the bitmap is empty or memory runs out.
int PixelScaler::ToPixels(DibBitmap& bitmap, PixelArray& pixels) const {
  int w = bitmap.Width(), h = bitmap.Height();
  if (w < 1 || h < 1) return 0;
  PixelArray read;
  if (!TryMakePixels(read, static_cast<long long>(w) * h)) return 0;
  size_t k = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) read[k++] = bitmap.GetPixelColour(x, y);
  }
  pixels.swap(read);
  return 1;
}

int PixelScaler::FromPixels(DibBitmap& bitmap, const PixelArray& pixels, int width,
                            int height) const {
  if (!HasPixels(pixels, width, height)) return 0;
  // The sizes are checked before Create, so a rejected array leaves the bitmap as it was; Create
  // then replaces it with a 24-bit bitmap of the given size.
  if (!bitmap.Create(width, height, 24)) return 0;
  size_t k = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bitmap.SetPixelColour(x, y, pixels[k++]);
  }
  return 1;
}

COLORREF PixelScaler::PixelAt(const PixelArray& pixels, int width, int x, int y) const {
  // Computed in 64 bits from 1-based x and y; an x past the width runs into the next row, and a
  // negative width drives the position below 1.
  long long position = static_cast<long long>(y - 1) * width + x;
  if (x < 1 || y < 1 || position < 1) {
    RaiseRuntimeError(kIndexError);
    return 0;
  }
  // A position past the end gives 0 without a runtime error.
  if (position > static_cast<long long>(pixels.size())) return 0;
  return pixels[position - 1];
}

COLORREF PixelScaler::SetPixelAt(PixelArray& pixels, int width, int x, int y,
                                 COLORREF colour) const {
  long long position = static_cast<long long>(y - 1) * width + x;
  if (x < 1 || y < 1 || position < 1) {
    RaiseRuntimeError(kIndexError);
    return 0;
  }
  if (position > static_cast<long long>(pixels.size())) return 0;
  pixels[position - 1] = colour;
  return colour;
}

int PixelScaler::ResizeNearest(const PixelArray& source, int sw, int sh, int dw, int dh,
                               PixelArray& target) const {
  Factors f;
  PixelArray result;
  if (!StartResize(source, sw, sh, dw, dh, result, f)) return 0;
  for (long long y = 1; y <= dh; ++y) {
    // Nearest takes the end of each span, so halving picks the second pixel of each pair, and
    // doubling 3 to 6 repeats column 1 three times.
    long long sy = EndOfSpan(y, f.y);
    for (long long x = 1; x <= dw; ++x) {
      long long sx = EndOfSpan(x, f.x);
      result[(y - 1) * dw + x - 1] = source[(sy - 1) * sw + sx - 1];
    }
  }
  // Swapped in only after the whole result is written, so target may be the source array itself.
  target.swap(result);
  return 1;
}

int PixelScaler::ResizeAverage(const PixelArray& source, int sw, int sh, int dw, int dh,
                               PixelArray& target) const {
  Factors f;
  PixelArray result;
  if (!StartResize(source, sw, sh, dw, dh, result, f)) return 0;
  std::vector<long long> columns, rows;
  for (long long y = 1; y <= dh; ++y) {
    SpanSamples(y, f.y, rows);
    for (long long x = 1; x <= dw; ++x) {
      SpanSamples(x, f.x, columns);
      result[(y - 1) * dw + x - 1] = AverageOf(source, sw, columns, rows);
    }
  }
  target.swap(result);
  return 1;
}
