// PNG files of every valid kind (bit depths 1 to 16, palette, grey, alpha, tRNS, interlaced) decoded
// with libpng to 8-bit pixels. Gamma is not applied: the samples are taken as they are stored.
#pragma once

#include <cstddef>
#include <memory>

#include "foundation/text.h"

struct DecodedImage {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;   // an alpha channel or a tRNS chunk: RGBA pixels, else RGB
  bool grey = false;       // kept grey when asked: grey (and alpha) instead of RGB (and alpha)
  ByteArray pixels;        // rows from the top, no padding
};

// The largest image accepted, counted as 8-bit RGBA bytes: a header's claimed size is checked
// against it before anything is allocated, so that a damaged or hostile header cannot exhaust a
// 32-bit process.
inline constexpr size_t kMaxDecodedPngBytes = size_t{256} << 20;

// True with image filled; false, with image left empty, for bytes that are not a whole, valid PNG
// (wrong signature, truncated, bad CRC of a critical chunk, damaged image data) or are too large.
// keepGrey leaves grey images grey (one byte a pixel, two with alpha) instead of turning them RGB.
bool DecodePngPixels(const ByteArray& bytes, DecodedImage* image, bool keepGrey = false);

// A PNG's image data as it is stored: one zlib stream of filtered rows, which a reader of PNG rows
// (a PDF stream with PNG predictors) takes without decoding.
struct StoredPng {
  int width = 0;
  int height = 0;
  int bitDepth = 0;    // 1, 2, 4 or 8
  int colours = 0;     // samples a pixel: 1 (grey or palette index) or 3 (RGB)
  ByteArray palette;   // RGB triples of a palette image; empty for grey and RGB
  ByteArray data;      // the IDAT chunks' contents, joined
};

// Takes the stored data of a whole, valid PNG that needs no decoding to be read as it is: not
// interlaced, no transparency, at most 8 bits a sample, every chunk's CRC right, and a zlib stream
// that inflates to exactly its rows, each with a known filter. On success the bytes are moved into
// png->data (the IDAT contents joined in place, no second copy); otherwise false, with the bytes
// untouched, for a decoder to judge. Touches no window or GDI object, so any thread may call it.
bool TakeStoredPng(ByteArray& bytes, StoredPng* png);

enum class OpaquePngResult { kDecoded, kOtherKind, kDamaged };
// Decodes a PNG without alpha or tRNS of exactly width x height straight into 32-bit rows (blue,
// green, red, 255), the first at top and each stride bytes after the one above: a page goes to its
// place in a larger picture without a copy. kOtherKind, with nothing written, for bytes that are
// not a PNG or a PNG of another size or with transparency; kDamaged for a PNG that does not decode
// (rows may then be partly written). Touches no window or GDI object, so any thread may call it.
OpaquePngResult DecodeOpaquePngInto(const ByteArray& bytes, int width, int height, unsigned char* top,
                                    ptrdiff_t stride);

// The same, a few rows at a time, for pages too large to decode whole: Start gives kDecoded when
// the bytes are an opaque PNG of exactly width x height that is not interlaced (ready to read), and
// the bytes must then outlive the reader; Read gives the next count rows.
class OpaquePngRows {
 public:
  OpaquePngRows();
  ~OpaquePngRows();
  OpaquePngRows(const OpaquePngRows&) = delete;
  OpaquePngRows& operator=(const OpaquePngRows&) = delete;
  OpaquePngResult Start(const ByteArray& bytes, int width, int height);
  bool Read(unsigned char* top, int count, ptrdiff_t stride);

 private:
  struct State;
  std::unique_ptr<State> state_;
  int rowsLeft_ = 0;
};
