#include "controls/row_encoders.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "controls/jpeg_rows.h"
#include "controls/png_encoder.h"
#include "foundation/handles.h"
#include "runtime/runtime.h"

namespace {

constexpr unsigned long long kMax32 = 0xFFFFFFFFull;
// JPEG's quality when none is asked for (the value GDI+ encodes with by default).
constexpr int kJpegQuality = 75;

void PutLe(unsigned char* at, unsigned long long value, int count) {
  for (int i = 0; i < count; ++i, value >>= 8) at[i] = static_cast<unsigned char>(value & 0xFF);
}

unsigned long long BmpRowBytes(int width) { return (static_cast<unsigned long long>(width) * 3 + 3) & ~3ull; }
constexpr int kBmpHeaderBytes = 54;

// 24 bits a pixel, rows bottom-up and padded to 4 bytes, no compression.
class BmpRows : public RowEncoder {
 public:
  BmpRows(int width, int height, EncodedOutput& out) : width_(width), rowsLeft_(height), out_(out) {}

  bool Start() {
    try {
      row_.resize(static_cast<size_t>(BmpRowBytes(width_)));
    } catch (const std::bad_alloc&) {
      return false;
    }
    unsigned long long pixelBytes = BmpRowBytes(width_) * static_cast<unsigned long long>(rowsLeft_);
    unsigned char header[kBmpHeaderBytes] = {'B', 'M'};
    PutLe(header + 2, kBmpHeaderBytes + pixelBytes, 4);   // file size
    PutLe(header + 10, kBmpHeaderBytes, 4);               // where the pixels start
    PutLe(header + 14, 40, 4);                            // BITMAPINFOHEADER
    PutLe(header + 18, static_cast<unsigned>(width_), 4);
    PutLe(header + 22, static_cast<unsigned>(rowsLeft_), 4);   // positive: bottom-up
    PutLe(header + 26, 1, 2);                             // planes
    PutLe(header + 28, 24, 2);                            // bits a pixel; compression 0: BI_RGB
    PutLe(header + 34, pixelBytes, 4);
    return out_.Append(header, sizeof header);
  }

  bool WriteRows(const unsigned char* top, int count, ptrdiff_t stride) override {
    if (count < 0 || count > rowsLeft_) return false;
    rowsLeft_ -= count;
    for (int y = count; y-- > 0;) {
      const unsigned char* from = top + static_cast<ptrdiff_t>(y) * stride;
      unsigned char* to = row_.data();
      for (int x = 0; x < width_; ++x, from += 4, to += 3) memcpy(to, from, 3);
      if (!out_.Append(row_.data(), row_.size())) return false;
    }
    return true;
  }

  bool Finish() override { return rowsLeft_ == 0; }

 private:
  int width_;
  int rowsLeft_;
  EncodedOutput& out_;
  std::vector<unsigned char> row_;
};

class JpegRows : public RowEncoder {
 public:
  ~JpegRows() override { QhJpegRowsFree(rows_); }
  bool Start(int width, int height, EncodedOutput& out) {
    rows_ = QhJpegRowsStart(width, height, kJpegQuality, Write, &out);
    return rows_ != nullptr;
  }
  bool WriteRows(const unsigned char* top, int count, ptrdiff_t stride) override {
    return QhJpegRowsWrite(rows_, top, count, stride) != 0;
  }
  bool Finish() override { return QhJpegRowsFinish(rows_) != 0; }

 private:
  static int Write(void* out, const unsigned char* data, size_t size) {
    return static_cast<EncodedOutput*>(out)->Append(data, size) ? 1 : 0;
  }
  QhJpegRows* rows_ = nullptr;
};

// Baseline little-endian TIFF: RGB, 8 bits a sample, LZW-compressed strips of about 64 KB each,
// the directory after the strips (the header's pointer to it is written last), 96 dots per inch.
class TiffRows : public RowEncoder {
 public:
  TiffRows(int width, int height, EncodedOutput& out) : width_(width), height_(height), out_(out) {}

  bool Start() {
    size_t rowBytes = static_cast<size_t>(width_) * 3;
    rowsPerStrip_ = static_cast<int>(std::max<size_t>(1, kStripBytes / rowBytes));
    rowsPerStrip_ = std::min(rowsPerStrip_, height_);
    size_t strips = (static_cast<size_t>(height_) + rowsPerStrip_ - 1) / rowsPerStrip_;
    batchRows_ = static_cast<int>(std::min<size_t>(strips, kBatchStrips) * rowsPerStrip_);
    try {
      batch_.resize(rowBytes * static_cast<size_t>(batchRows_));
      packed_.resize(std::min<size_t>(strips, kBatchStrips));
      offsets_.reserve(strips);
      counts_.reserve(strips);
    } catch (const std::bad_alloc&) {
      return false;
    }
    const unsigned char header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};   // the directory's place comes last
    position_ = sizeof header;
    return out_.Append(header, sizeof header);
  }

  bool WriteRows(const unsigned char* top, int count, ptrdiff_t stride) override {
    if (count < 0 || count > height_ - rowsDone_) return false;
    size_t rowBytes = static_cast<size_t>(width_) * 3;
    for (int y = 0; y < count; ++y) {
      const unsigned char* from = top + static_cast<ptrdiff_t>(y) * stride;
      unsigned char* to = batch_.data() + static_cast<size_t>(rowsInBatch_) * rowBytes;
      for (int x = 0; x < width_; ++x, from += 4, to += 3) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
      }
      ++rowsDone_;
      if (++rowsInBatch_ == batchRows_ || rowsDone_ == height_) {
        if (!WriteBatch()) return false;
      }
    }
    return true;
  }

  bool Finish() override {
    if (rowsDone_ != height_) return false;
    if (position_ & 1) {   // the directory starts on a word boundary
      const unsigned char pad = 0;
      if (!out_.Append(&pad, 1)) return false;
      ++position_;
    }
    return WriteDirectory();
  }

 private:
  static constexpr size_t kStripBytes = 64 << 10;
  // Rows gather for this many strips (about 8 MB), which are then compressed side by side: LZW is
  // most of a TIFF's time, and strips do not depend on each other.
  static constexpr size_t kBatchStrips = 128;

  static bool Fits(unsigned long long end) { return end <= kMax32; }

  // Compresses the gathered rows strip by strip, on as many threads as there are processors (at
  // most 8), and writes the strips in their order.
  bool WriteBatch() {
    size_t stripBytes = static_cast<size_t>(rowsPerStrip_) * width_ * 3;
    size_t bytes = static_cast<size_t>(rowsInBatch_) * width_ * 3;
    size_t strips = (bytes + stripBytes - 1) / stripBytes;
    std::atomic<size_t> next{0};
    auto compress = [&] {
      // Each thread compresses into a buffer of its own and copies the result: the arrays of
      // neighbouring strips share cache lines, and growing them byte by byte from several threads
      // at once made every thread wait for the others.
      ByteArray strip;
      for (size_t k; (k = next++) < strips;) {
        LzwCompress(batch_.data() + k * stripBytes, std::min(stripBytes, bytes - k * stripBytes), strip);
        packed_[k] = strip;
      }
    };
    size_t threads = std::min<size_t>(std::min<size_t>(ProcessorCount(), 8), strips);
    std::vector<UniqueHandle> helpers = StartWorkers(threads - 1, compress);
    compress();
    WaitForWorkers(helpers);
    rowsInBatch_ = 0;
    for (size_t k = 0; k < strips; ++k) {
      const ByteArray& strip = packed_[k];
      if (!Fits(position_ + strip.size())) return false;
      offsets_.push_back(static_cast<uint32_t>(position_));
      counts_.push_back(static_cast<uint32_t>(strip.size()));
      position_ += strip.size();
      if (!out_.Append(strip.data(), strip.size())) return false;
    }
    return true;
  }

  bool WriteDirectory();

  int width_, height_;
  EncodedOutput& out_;
  int rowsPerStrip_ = 1;
  int batchRows_ = 1;
  int rowsInBatch_ = 0;
  int rowsDone_ = 0;
  unsigned long long position_ = 0;
  std::vector<unsigned char> batch_;
  std::vector<ByteArray> packed_;   // the batch's strips, compressed
  std::vector<uint32_t> offsets_, counts_;
};

bool TiffRows::WriteDirectory() {
  // Fields in tag order; values that do not fit in 4 bytes follow the directory.
  enum : uint16_t { kShort = 3, kLong = 4, kRational = 5 };
  struct Field {
    uint16_t tag, type;
    uint32_t count, value;   // value: the value itself, or where it lies after the directory
  };
  const uint32_t strips = static_cast<uint32_t>(offsets_.size());
  const int kFields = 13;
  unsigned long long directory = position_;
  unsigned long long extra = directory + 2 + kFields * 12 + 4;
  unsigned long long bits = extra, resolution = bits + 6, offsets = resolution + 8,
                     counts = offsets + (strips > 1 ? 4ull * strips : 0);
  unsigned long long end = counts + (strips > 1 ? 4ull * strips : 0);
  if (!Fits(end)) return false;
  const Field fields[kFields] = {
      {256, kLong, 1, static_cast<uint32_t>(width_)},
      {257, kLong, 1, static_cast<uint32_t>(height_)},
      {258, kShort, 3, static_cast<uint32_t>(bits)},
      {259, kShort, 1, 5},   // LZW
      {262, kShort, 1, 2},   // RGB
      {273, kLong, strips, strips > 1 ? static_cast<uint32_t>(offsets) : offsets_[0]},
      {277, kShort, 1, 3},
      {278, kLong, 1, static_cast<uint32_t>(rowsPerStrip_)},
      {279, kLong, strips, strips > 1 ? static_cast<uint32_t>(counts) : counts_[0]},
      {282, kRational, 1, static_cast<uint32_t>(resolution)},
      {283, kRational, 1, static_cast<uint32_t>(resolution)},
      {284, kShort, 1, 1},   // chunky
      {296, kShort, 1, 2},   // inches
  };
  ByteArray bytes(static_cast<size_t>(end - directory), 0);
  unsigned char* at = bytes.data();
  PutLe(at, kFields, 2);
  for (int i = 0; i < kFields; ++i) {
    unsigned char* field = at + 2 + i * 12;
    PutLe(field, fields[i].tag, 2);
    PutLe(field + 2, fields[i].type, 2);
    PutLe(field + 4, fields[i].count, 4);
    PutLe(field + 8, fields[i].value, fields[i].type == kShort && fields[i].count == 1 ? 2 : 4);
  }
  // The next directory: none (4 zero bytes).
  for (int i = 0; i < 3; ++i) PutLe(at + (bits - directory) + 2 * i, 8, 2);
  PutLe(at + (resolution - directory), 96, 4);
  PutLe(at + (resolution - directory) + 4, 1, 4);
  if (strips > 1) {
    for (uint32_t i = 0; i < strips; ++i) {
      PutLe(at + (offsets - directory) + 4 * i, offsets_[i], 4);
      PutLe(at + (counts - directory) + 4 * i, counts_[i], 4);
    }
  }
  unsigned char pointer[4];
  PutLe(pointer, directory, 4);
  return out_.Append(bytes.data(), bytes.size()) && out_.Overwrite(4, pointer, sizeof pointer);
}

// Codes are written most significant bit first.
class BitWriter {
 public:
  explicit BitWriter(ByteArray& out) : out_(out) {}
  void Put(unsigned code, int bits) {
    pending_ = (pending_ << bits) | code;
    count_ += bits;
    while (count_ >= 8) {
      count_ -= 8;
      out_.push_back(static_cast<unsigned char>(pending_ >> count_));
    }
    pending_ &= (1u << count_) - 1;
  }
  void Flush() {
    if (count_ > 0) out_.push_back(static_cast<unsigned char>(pending_ << (8 - count_)));
    count_ = 0;
    pending_ = 0;
  }

 private:
  ByteArray& out_;
  uint32_t pending_ = 0;
  int count_ = 0;
};

}  // namespace

bool ByteArrayOutput::Append(const void* data, size_t size) {
  const unsigned char* from = static_cast<const unsigned char*>(data);
  try {
    bytes.insert(bytes.end(), from, from + size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool ByteArrayOutput::Overwrite(unsigned long long offset, const void* data, size_t size) {
  if (offset > bytes.size() || bytes.size() - offset < size) return false;
  memcpy(bytes.data() + offset, data, size);
  return true;
}

void LzwCompress(const unsigned char* data, size_t size, ByteArray& out) {
  constexpr unsigned kClear = 256, kEnd = 257, kFirst = 258, kFull = 4094;
  // The table of strings: (the code of a string, the byte that extends it) -> the longer string's
  // code, in an open hash at most half full.
  constexpr unsigned kSlotBits = 13, kSlots = 1u << kSlotBits;
  constexpr uint32_t kEmpty = 0xFFFFFFFF;
  std::vector<uint32_t> keys(kSlots);
  std::vector<uint16_t> codes(kSlots);
  out.clear();
  BitWriter bits(out);
  int width = 9;
  unsigned next = kFirst;
  auto reset = [&] {
    std::fill(keys.begin(), keys.end(), kEmpty);
    next = kFirst;
  };
  // The decoder adds a string after every code but the first after a clear, one step behind the
  // encoder, and widens its codes as soon as its next string needs the wider code: the encoder
  // widens one string early to stay in step.
  auto added = [&] {
    if (++next == kFull) {
      bits.Put(kClear, width);
      reset();
      width = 9;
    } else if (next > (1u << width) - 1) {
      ++width;
    }
  };
  reset();
  bits.Put(kClear, width);
  if (size > 0) {
    unsigned prefix = data[0];
    for (size_t i = 1; i < size; ++i) {
      uint32_t key = (prefix << 8) | data[i];
      unsigned slot = (key * 2654435761u) >> (32 - kSlotBits);
      while (keys[slot] != kEmpty && keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
      if (keys[slot] == key) {
        prefix = codes[slot];
        continue;
      }
      bits.Put(prefix, width);
      keys[slot] = key;
      codes[slot] = static_cast<uint16_t>(next);
      prefix = data[i];
      added();
    }
    bits.Put(prefix, width);
    added();
  }
  bits.Put(kEnd, width);
  bits.Flush();
}

bool RowEncoderHolds(int encoder, int width, int height) {
  if (width < 1 || height < 1) return false;
  switch (encoder) {
    case 1: return kBmpHeaderBytes + BmpRowBytes(width) * static_cast<unsigned long long>(height) <= kMax32;
    case 2: return width <= 65500 && height <= 65500;
    case 4:
    case 5: return true;
    default: return false;
  }
}

bool TakesBlocksBottomUp(int encoder) { return encoder == 1; }

std::unique_ptr<RowEncoder> StartRowEncoder(int encoder, int width, int height, bool grey, EncodedOutput& out) {
  if (!RowEncoderHolds(encoder, width, height)) return nullptr;
  switch (encoder) {
    case 1: {
      std::unique_ptr<BmpRows> rows(new (std::nothrow) BmpRows(width, height, out));
      if (!rows || !rows->Start()) return nullptr;
      return rows;
    }
    case 2: {
      std::unique_ptr<JpegRows> rows(new (std::nothrow) JpegRows);
      if (!rows || !rows->Start(width, height, out)) return nullptr;
      return rows;
    }
    case 4: {
      std::unique_ptr<TiffRows> rows(new (std::nothrow) TiffRows(width, height, out));
      if (!rows || !rows->Start()) return nullptr;
      return rows;
    }
    case 5: return StartPngRows(width, height, grey, out);
    default: return nullptr;
  }
}
