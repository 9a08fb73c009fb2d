#include "controls/png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <new>
#include <vector>

#include "controls/png_messages.h"

namespace {

// Rendered pages are mostly white with text: zlib's default level packs them several times
// smaller than its fastest at little more time, and the cheap "up" filter (no per-row choice)
// keeps gradients in pictures small too.
constexpr int kCompressionLevel = Z_DEFAULT_COMPRESSION;
constexpr int kFilters = PNG_FILTER_UP;
// Large compressed blocks: fewer calls and fewer IDAT chunks than libpng's 8 KiB.
constexpr size_t kCompressionBuffer = size_t{1} << 20;

void WriteToOutput(png_structp png, png_bytep data, size_t count) {
  if (!static_cast<EncodedOutput*>(png_get_io_ptr(png))->Append(data, count)) png_error(png, "write failed");
}
void NoFlush(png_structp) {}

// libpng leaves by longjmp on failure: every routine below that calls it sets its own jump target
// and holds no object with a destructor, so the jump skips nothing. After a failure the writer
// takes nothing more.
class PngRows : public RowEncoder {
 public:
  ~PngRows() override { png_destroy_write_struct(&png_, info_ ? &info_ : nullptr); }

  bool Start(int width, int height, bool grey, EncodedOutput& out) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngLeaveOnError, PngIgnoreWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!info_) return false;
    try {
      if (grey) greyRow_.resize(static_cast<size_t>(width));
    } catch (const std::bad_alloc&) {
      return false;
    }
    width_ = static_cast<png_uint_32>(width);
    rowsLeft_ = static_cast<png_uint_32>(height);
    png_set_write_fn(png_, &out, WriteToOutput, NoFlush);
    return ok_ = WriteHeader(static_cast<png_uint_32>(height), grey);
  }

  bool WriteRows(const unsigned char* top, int count, ptrdiff_t stride) override {
    if (!ok_ || count < 0 || static_cast<png_uint_32>(count) > rowsLeft_) return false;
    rowsLeft_ -= static_cast<png_uint_32>(count);
    return ok_ = Rows(top, count, stride, greyRow_.empty() ? nullptr : greyRow_.data());
  }

  bool Finish() override {
    if (!ok_ || rowsLeft_ != 0) return false;
    ok_ = false;
    if (setjmp(png_jmpbuf(png_))) return false;
    png_write_end(png_, info_);
    return true;
  }

 private:
  bool WriteHeader(png_uint_32 height, bool grey) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_IHDR(png_, info_, width_, height, 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png_, kCompressionLevel);
    png_set_filter(png_, PNG_FILTER_TYPE_BASE, kFilters);
    png_set_compression_buffer_size(png_, kCompressionBuffer);
    png_write_info(png_, info_);
    if (!grey) {
      png_set_bgr(png_);
      png_set_filler(png_, 0, PNG_FILLER_AFTER);   // the fourth byte is dropped on writing
    }
    return true;
  }

  // greyRow, width bytes, is set for a grey image.
  bool Rows(const unsigned char* top, int count, ptrdiff_t stride, unsigned char* greyRow) {
    if (setjmp(png_jmpbuf(png_))) return false;
    for (int y = 0; y < count; ++y) {
      const unsigned char* row = top + static_cast<ptrdiff_t>(y) * stride;
      if (greyRow) {
        for (png_uint_32 x = 0; x < width_; ++x) greyRow[x] = row[x * 4 + 1];
        png_write_row(png_, greyRow);
      } else {
        png_write_row(png_, const_cast<png_bytep>(row));
      }
    }
    return true;
  }

  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::vector<unsigned char> greyRow_;
  png_uint_32 width_ = 0;
  png_uint_32 rowsLeft_ = 0;
  bool ok_ = false;
};

}  // namespace

bool AllGreyBgrx(const unsigned char* top, int width, int height, ptrdiff_t stride) {
  for (int y = 0; y < height; ++y) {
    const unsigned char* p = top + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x, p += 4) {
      if (p[0] != p[1] || p[1] != p[2]) return false;
    }
  }
  return true;
}

std::unique_ptr<RowEncoder> StartPngRows(int width, int height, bool grey, EncodedOutput& out) {
  if (width < 1 || height < 1) return nullptr;
  std::unique_ptr<PngRows> rows(new (std::nothrow) PngRows);
  if (!rows || !rows->Start(width, height, grey, out)) return nullptr;
  return rows;
}

bool EncodeBgrxPng(const unsigned char* top, int width, int height, ptrdiff_t stride, ByteArray* png) {
  if (!top) return false;
  ByteArrayOutput out;
  std::unique_ptr<RowEncoder> rows = StartPngRows(width, height, AllGreyBgrx(top, width, height, stride), out);
  if (!rows || !rows->WriteRows(top, height, stride) || !rows->Finish()) return false;
  *png = std::move(out.bytes);
  return true;
}
