// Image files written row by row as the rows come, so that a picture far larger than memory can be
// saved: BMP, JPEG, TIFF and PNG from 32-bit rows (blue, green, red, an unused byte). Encoder
// numbers as ReencodeImage's: 1 BMP, 2 JPEG, 4 TIFF, 5 PNG.
#pragma once

#include <cstddef>
#include <memory>

#include "foundation/text.h"

// Where an encoder's bytes go.
class EncodedOutput {
 public:
  virtual ~EncodedOutput() = default;
  virtual bool Append(const void* data, size_t size) = 0;
  // Over bytes appended before: a header that is only complete at the end.
  virtual bool Overwrite(unsigned long long offset, const void* data, size_t size) = 0;
};

// The bytes in memory.
class ByteArrayOutput : public EncodedOutput {
 public:
  bool Append(const void* data, size_t size) override;
  bool Overwrite(unsigned long long offset, const void* data, size_t size) override;
  ByteArray bytes;
};

class RowEncoder {
 public:
  virtual ~RowEncoder() = default;
  // count rows, the first at top and each stride bytes after the one above. The rows come in the
  // image's order, top to bottom, except for BMP (see TakesBlocksBottomUp).
  virtual bool WriteRows(const unsigned char* top, int count, ptrdiff_t stride) = 0;
  // Completes the file after the image's last row; false when rows are missing or a write fails.
  virtual bool Finish() = 0;
};

// Whether the format holds a width x height image: JPEG as libjpeg writes it, up to 65,500
// pixels a side; BMP a file under 4 GB (its sizes are 32-bit); PNG sides up to 2^31 - 1. TIFF
// files, whose offsets are 32-bit too, are measured as they are written.
bool RowEncoderHolds(int encoder, int width, int height);
// A BMP file keeps its rows from the bottom up: its encoder takes the blocks of rows from the
// bottom of the image upward (each block's rows top to bottom as everywhere), so that the file is
// still written front to back.
bool TakesBlocksBottomUp(int encoder);
// The encoder for a width x height image, its header written; null for another number, a size
// the format does not hold, or a failed write. grey: PNG only, one grey sample a pixel (the
// caller has made sure every pixel is grey). JPEG at quality 75, TIFF as LZW-compressed RGB
// strips (compressed on worker threads), BMP at 24 bits a pixel.
std::unique_ptr<RowEncoder> StartRowEncoder(int encoder, int width, int height, bool grey, EncodedOutput& out);

// TIFF's LZW (codes of 9 to 12 bits, most significant bit first) of one strip, into out.
void LzwCompress(const unsigned char* data, size_t size, ByteArray& out);
