#include "controls/png_decoder.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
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
bool ReadLayout(png_structp png, png_infop info, bool bgrx, bool keepGrey, PngLayout* layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  int colourType = png_get_color_type(png, info);
  layout->hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_expand(png);   // palette to RGB, grey below 8 bits to 8 bits, tRNS to alpha
  png_set_scale_16(png);
  if (!keepGrey) png_set_gray_to_rgb(png);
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

bool DecodePngPixels(const ByteArray& bytes, DecodedImage* image, bool keepGrey) {
  *image = {};
  PngReader reader;
  MemorySource source{};
  if (!StartReading(bytes, reader, source)) return false;
  PngLayout layout;
  if (!ReadLayout(reader.png, reader.info, false, keepGrey, &layout)) return false;
  if (layout.width == 0 || layout.height == 0) return false;
  if (layout.width > kMaxDecodedPngBytes / 4 / layout.height) return false;
  bool grey = keepGrey && (png_get_color_type(reader.png, reader.info) & PNG_COLOR_MASK_COLOR) == 0;
  int wanted = (grey ? 1 : 3) + (layout.hasAlpha ? 1 : 0);
  if (layout.channels != wanted || layout.rowBytes != size_t{layout.width} * wanted) return false;
  ByteArray pixels(layout.rowBytes * layout.height);
  std::vector<png_bytep> rows(layout.height);
  for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = pixels.data() + y * layout.rowBytes;
  if (!ReadRows(reader.png, rows.data())) return false;
  image->width = static_cast<int>(layout.width);
  image->height = static_cast<int>(layout.height);
  image->hasAlpha = layout.hasAlpha;
  image->grey = grey;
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
  if (!ReadLayout(reader.png, reader.info, true, false, &layout)) return OpaquePngResult::kDamaged;
  if (layout.hasAlpha || width < 1 || height < 1 || layout.width != static_cast<png_uint_32>(width) ||
      layout.height != static_cast<png_uint_32>(height)) {
    return OpaquePngResult::kOtherKind;
  }
  if (layout.channels != 4 || layout.rowBytes != size_t{layout.width} * 4) return OpaquePngResult::kDamaged;
  std::vector<png_bytep> rows(layout.height);
  for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = top + static_cast<ptrdiff_t>(y) * stride;
  return ReadRows(reader.png, rows.data()) ? OpaquePngResult::kDecoded : OpaquePngResult::kDamaged;
}

struct OpaquePngRows::State {
  PngReader reader;
  MemorySource source{};
};

namespace {

bool ReadSomeRows(png_structp png, unsigned char* top, int count, ptrdiff_t stride) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int y = 0; y < count; ++y) png_read_row(png, top + static_cast<ptrdiff_t>(y) * stride, nullptr);
  return true;
}

}  // namespace

OpaquePngRows::OpaquePngRows() = default;
OpaquePngRows::~OpaquePngRows() = default;

OpaquePngResult OpaquePngRows::Start(const ByteArray& bytes, int width, int height) {
  state_.reset();
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return OpaquePngResult::kOtherKind;
  auto state = std::make_unique<State>();
  if (!StartReading(bytes, state->reader, state->source)) return OpaquePngResult::kDamaged;
  PngLayout layout;
  if (!ReadLayout(state->reader.png, state->reader.info, true, false, &layout)) return OpaquePngResult::kDamaged;
  if (layout.hasAlpha || width < 1 || height < 1 || layout.width != static_cast<png_uint_32>(width) ||
      layout.height != static_cast<png_uint_32>(height) ||
      png_get_interlace_type(state->reader.png, state->reader.info) != PNG_INTERLACE_NONE) {
    return OpaquePngResult::kOtherKind;
  }
  if (layout.channels != 4 || layout.rowBytes != size_t{layout.width} * 4) return OpaquePngResult::kDamaged;
  rowsLeft_ = height;
  state_ = std::move(state);
  return OpaquePngResult::kDecoded;
}

bool OpaquePngRows::Read(unsigned char* top, int count, ptrdiff_t stride) {
  if (!state_ || count < 0 || count > rowsLeft_) return false;
  rowsLeft_ -= count;
  return ReadSomeRows(state_->reader.png, top, count, stride);
}

namespace {

unsigned long BigEndian32(const unsigned char* at) {
  return static_cast<unsigned long>(at[0]) << 24 | static_cast<unsigned long>(at[1]) << 16 |
         static_cast<unsigned long>(at[2]) << 8 | at[3];
}

struct ChunkSpan {
  size_t data;   // offset of the chunk's contents
  size_t size;
};

// True when the joined IDAT contents are one zlib stream that inflates to exactly height rows of
// rowBytes each, every row led by a filter type libpng knows (0 to 4), with nothing after it.
bool InflatesToRows(const ByteArray& bytes, const std::vector<ChunkSpan>& idat, size_t rowBytes, size_t height) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  const size_t line = rowBytes + 1;
  const size_t total = line * height;
  std::vector<unsigned char> out(std::min<size_t>(total, size_t{1} << 18));
  size_t produced = 0;
  bool ended = false, good = true;
  for (size_t i = 0; i < idat.size() && good; ++i) {
    stream.next_in = const_cast<unsigned char*>(bytes.data() + idat[i].data);
    stream.avail_in = static_cast<uInt>(idat[i].size);
    while (stream.avail_in > 0 && good) {
      if (ended) {
        good = false;   // data after the stream's end
        break;
      }
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      int result = inflate(&stream, Z_NO_FLUSH);
      size_t got = out.size() - stream.avail_out;
      if (result != Z_OK && result != Z_STREAM_END) good = false;
      if (produced + got > total) good = false;
      // The filter bytes that fell into this piece.
      for (size_t at = (produced + line - 1) / line * line; good && at < produced + got; at += line) {
        if (out[at - produced] > 4) good = false;
      }
      produced += got;
      if (result == Z_STREAM_END) ended = true;
      if (result == Z_OK && got == 0 && stream.avail_in > 0) good = false;   // no progress
    }
  }
  inflateEnd(&stream);
  return good && ended && produced == total;
}

}  // namespace

bool TakeStoredPng(ByteArray& bytes, StoredPng* png) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return false;
  StoredPng found;
  int colourType = -1;
  std::vector<ChunkSpan> idat;
  bool idatEnded = false, ended = false;
  for (size_t at = 8; !ended;) {
    if (bytes.size() - at < 12) return false;
    unsigned long length = BigEndian32(bytes.data() + at);
    if (length > 0x7FFFFFFFul || bytes.size() - at - 12 < length) return false;
    const unsigned char* type = bytes.data() + at + 4;
    size_t data = at + 8;
    if (crc32(crc32(0, nullptr, 0), type, static_cast<uInt>(length + 4)) != BigEndian32(bytes.data() + data + length)) {
      return false;
    }
    std::string name(reinterpret_cast<const char*>(type), 4);
    bool first = at == 8;
    if (first != (name == "IHDR")) return false;
    if (!idat.empty() && name != "IDAT") idatEnded = true;
    if (name == "IHDR") {
      if (length != 13) return false;
      const unsigned char* header = bytes.data() + data;
      unsigned long width = BigEndian32(header), height = BigEndian32(header + 4);
      if (width == 0 || height == 0 || width > 0x7FFFFFFFul || height > 0x7FFFFFFFul) return false;
      found.width = static_cast<int>(width);
      found.height = static_cast<int>(height);
      found.bitDepth = header[8];
      colourType = header[9];
      // Compression and filter method 0, not interlaced.
      if (header[10] != 0 || header[11] != 0 || header[12] != 0) return false;
      bool depthFits = colourType == 2 ? found.bitDepth == 8
                                       : found.bitDepth == 1 || found.bitDepth == 2 || found.bitDepth == 4 ||
                                             found.bitDepth == 8;
      if ((colourType != 0 && colourType != 2 && colourType != 3) || !depthFits) return false;
      found.colours = colourType == 2 ? 3 : 1;
    } else if (name == "PLTE") {
      // Only a palette image's palette is read; a grey image must have none, an RGB image's is a
      // suggestion a reader passes over.
      if (colourType == 0 || !idat.empty() || length == 0 || length % 3 != 0 || length / 3 > (1ul << found.bitDepth)) {
        return false;
      }
      if (colourType == 3) found.palette.assign(bytes.begin() + data, bytes.begin() + data + length);
    } else if (name == "IDAT") {
      if (idatEnded) return false;
      idat.push_back({data, length});
    } else if (name == "IEND") {
      ended = true;
    } else if (name == "tRNS" || (type[0] & 0x20) == 0) {
      return false;   // transparency needs decoding; an unknown critical chunk, a decoder's verdict
    }
    at = data + length + 4;
  }
  if (idat.empty() || (colourType == 3 && found.palette.empty())) return false;
  size_t rowBytes = (static_cast<size_t>(found.width) * found.colours * found.bitDepth + 7) / 8;
  if (!InflatesToRows(bytes, idat, rowBytes, static_cast<size_t>(found.height))) return false;
  // The IDAT contents joined at the front of the bytes themselves.
  size_t joined = 0;
  for (const ChunkSpan& span : idat) {
    std::memmove(bytes.data() + joined, bytes.data() + span.data, span.size);
    joined += span.size;
  }
  bytes.resize(joined);
  found.data = std::move(bytes);
  bytes = ByteArray();
  *png = std::move(found);
  return true;
}
