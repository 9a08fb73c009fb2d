#include "controls/png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <new>

#include "controls/png_messages.h"

namespace {

// Rendered pages are mostly white with text: zlib's default level packs them several times
// smaller than its fastest at little more time, and the cheap "up" filter (no per-row choice)
// keeps gradients in pictures small too.
constexpr int kCompressionLevel = Z_DEFAULT_COMPRESSION;
constexpr int kFilters = PNG_FILTER_UP;
// Large compressed blocks: fewer calls and fewer IDAT chunks than libpng's 8 KiB.
constexpr size_t kCompressionBuffer = size_t{1} << 20;

void AppendToBytes(png_structp png, png_bytep data, size_t count) {
  auto* out = static_cast<ByteArray*>(png_get_io_ptr(png));
  bool appended = true;
  try {
    out->insert(out->end(), data, data + count);
  } catch (const std::bad_alloc&) {
    appended = false;
  }
  if (!appended) png_error(png, "out of memory");   // outside the handler: it leaves by longjmp
}
void NoFlush(png_structp) {}

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngWriter() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngLeaveOnError, PngIgnoreWarning);
    if (png) info = png_create_info_struct(png);
  }
  ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;
};

// Whether every pixel is grey (blue, green and red equal), as on pages of black text: such an image
// is written with one sample a pixel, a third of the data to compress.
bool AllGrey(const unsigned char* top, int width, int height, ptrdiff_t stride) {
  for (int y = 0; y < height; ++y) {
    const unsigned char* p = top + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x, p += 4) {
      if (p[0] != p[1] || p[1] != p[2]) return false;
    }
  }
  return true;
}

// libpng leaves by longjmp on failure; this routine holds no object with a destructor, so the
// jump back to its own setjmp skips nothing. greyRow, width bytes, is used for a grey image.
bool WriteAll(png_structp png, png_infop info, const unsigned char* top, png_uint_32 width, png_uint_32 height,
              ptrdiff_t stride, unsigned char* greyRow) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, greyRow ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, kCompressionLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kFilters);
  png_set_compression_buffer_size(png, kCompressionBuffer);
  png_write_info(png, info);
  if (!greyRow) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);   // the fourth byte is dropped on writing
  }
  for (png_uint_32 y = 0; y < height; ++y) {
    const unsigned char* row = top + static_cast<ptrdiff_t>(y) * stride;
    if (greyRow) {
      for (png_uint_32 x = 0; x < width; ++x) greyRow[x] = row[x * 4];
      png_write_row(png, greyRow);
    } else {
      png_write_row(png, const_cast<png_bytep>(row));
    }
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

bool EncodeBgrxPng(const unsigned char* top, int width, int height, ptrdiff_t stride, ByteArray* png) {
  if (width < 1 || height < 1 || !top) return false;
  PngWriter writer;
  if (!writer.info) return false;
  ByteArray out, greyRow;
  bool grey = AllGrey(top, width, height, stride);
  try {
    if (grey) greyRow.resize(static_cast<size_t>(width));
  } catch (const std::bad_alloc&) {
    return false;
  }
  png_set_write_fn(writer.png, &out, AppendToBytes, NoFlush);
  if (!WriteAll(writer.png, writer.info, top, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                stride, grey ? greyRow.data() : nullptr)) {
    return false;
  }
  *png = std::move(out);
  return true;
}
