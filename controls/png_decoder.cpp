#include "controls/png_decoder.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "controls/png_messages.h"

namespace {

struct MemorySource {
  const unsigned char* data;
  size_t size;
  size_t offset;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (count > source->size - source->offset) png_error(png, "unexpected end of data");
  std::memcpy(out, source->data + source->offset, count);
  source->offset += count;
}

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngReader() {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngLeaveOnError, PngIgnoreWarning);
    if (png) info = png_create_info_struct(png);
  }
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
};

struct PngLayout {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int channels = 0;
  bool hasAlpha = false;
  size_t rowBytes = 0;
};

// libpng leaves the two routines below by longjmp on damaged data. They hold no object with a
// destructor, so the jump back to their own setjmp skips nothing; their callers' objects are below
// the jump and stay intact.
// bgrx asks for blue, green, red and an opaque fourth byte, the order of a 32-bit DIB; it applies
// only to an image without alpha.
bool ReadLayout(png_structp png, png_infop info, bool bgrx, PngLayout* layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  int colourType = png_get_color_type(png, info);
  layout->hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_expand(png);   // palette to RGB, grey below 8 bits to 8 bits, tRNS to alpha
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  if (bgrx && !layout->hasAlpha) {
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  layout->width = png_get_image_width(png, info);
  layout->height = png_get_image_height(png, info);
  layout->channels = png_get_channels(png, info);
  layout->rowBytes = png_get_rowbytes(png, info);
  return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

// Sets the reader on the bytes, which must outlive it.
bool StartReading(const ByteArray& bytes, PngReader& reader, MemorySource& source) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0 || !reader.info) return false;
  source = MemorySource{bytes.data(), bytes.size(), 0};
  png_set_read_fn(reader.png, &source, ReadFromMemory);
  // Only IHDR, PLTE, tRNS, IDAT and IEND are read; every other chunk is passed over unread. libpng
  // would otherwise buffer a text or profile chunk whole at the size its header claims (gigabytes
  // in a damaged file), and a too-large chunk is only a warning to it.
  png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  return true;
}

}  // namespace

bool DecodePngPixels(const ByteArray& bytes, DecodedImage* image) {
  *image = {};
  PngReader reader;
  MemorySource source{};
  if (!StartReading(bytes, reader, source)) return false;
  PngLayout layout;
  if (!ReadLayout(reader.png, reader.info, false, &layout)) return false;
  if (layout.width == 0 || layout.height == 0) return false;
  if (layout.width > kMaxDecodedPngBytes / 4 / layout.height) return false;
  int wanted = layout.hasAlpha ? 4 : 3;
  if (layout.channels != wanted || layout.rowBytes != size_t{layout.width} * wanted) return false;
  ByteArray pixels(layout.rowBytes * layout.height);
  std::vector<png_bytep> rows(layout.height);
  for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = pixels.data() + y * layout.rowBytes;
  if (!ReadRows(reader.png, rows.data())) return false;
  image->width = static_cast<int>(layout.width);
  image->height = static_cast<int>(layout.height);
  image->hasAlpha = layout.hasAlpha;
  image->pixels = std::move(pixels);
  return true;
}

OpaquePngResult DecodeOpaquePngInto(const ByteArray& bytes, int width, int height, unsigned char* top,
                                    ptrdiff_t stride) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return OpaquePngResult::kOtherKind;
  PngReader reader;
  MemorySource source{};
  if (!StartReading(bytes, reader, source)) return OpaquePngResult::kDamaged;
  PngLayout layout;
  if (!ReadLayout(reader.png, reader.info, true, &layout)) return OpaquePngResult::kDamaged;
  if (layout.hasAlpha || width < 1 || height < 1 || layout.width != static_cast<png_uint_32>(width) ||
      layout.height != static_cast<png_uint_32>(height)) {
    return OpaquePngResult::kOtherKind;
  }
  if (layout.channels != 4 || layout.rowBytes != size_t{layout.width} * 4) return OpaquePngResult::kDamaged;
  std::vector<png_bytep> rows(layout.height);
  for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = top + static_cast<ptrdiff_t>(y) * stride;
  return ReadRows(reader.png, rows.data()) ? OpaquePngResult::kDecoded : OpaquePngResult::kDamaged;
}
