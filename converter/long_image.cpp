#include "converter/long_image.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "controls/dib_bitmap.h"
#include "controls/image_codec.h"
#include "controls/jpeg_rows.h"
#include "controls/pixel_scaler.h"
#include "controls/png_decoder.h"
#include "controls/png_encoder.h"
#include "controls/row_encoders.h"
#include "converter/run_leftovers.h"
#include "foundation/handles.h"
#include "foundation/pending_file.h"
#include "runtime/picture.h"
#include "runtime/runtime.h"

namespace {

// The picture as a 24-bit bitmap of exactly width x height.
ByteArray ScaledBmpOf(const Picture& picture, int width, int height, bool areaAverage) {
  DibBitmap source;
  if (!source.FromHBitmap(picture.bitmap(), 24)) return {};
  if (source.Width() == width && source.Height() == height) return source.ToBmpFileBytes();
  PixelScaler scaler;
  PixelArray pixels, scaled;
  if (!scaler.ToPixels(source, pixels)) return {};
  int resized = areaAverage
                    ? scaler.ResizeAverage(pixels, source.Width(), source.Height(), width, height, scaled)
                    : scaler.ResizeNearest(pixels, source.Width(), source.Height(), width, height, scaled);
  if (!resized) return {};
  DibBitmap target;
  if (!target.Create(1, 1, 24) || !scaler.FromPixels(target, scaled, width, height)) return {};
  return target.ToBmpFileBytes();
}

// The grid's pixels: 32 bits each (blue, green, red, 255), rows from the top, in plain memory
// rather than a bitmap object, so that pages decode straight into their cells on worker threads.
// It is held once: no section beside a packed copy beside file bytes.
class Canvas {
 public:
  bool Create(int width, int height) {
    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    pixels_.reset(new (std::nothrow) unsigned char[bytes]);
    width_ = width;
    height_ = height;
    return pixels_ != nullptr;
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  ptrdiff_t Stride() const { return ptrdiff_t{width_} * 4; }
  unsigned char* At(int x, int y) { return pixels_.get() + y * Stride() + ptrdiff_t{x} * 4; }

 private:
  std::unique_ptr<unsigned char[]> pixels_;
  int width_ = 0;
  int height_ = 0;
};

unsigned LittleEndian(const unsigned char* bytes, int count) {
  unsigned value = 0;
  for (int i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// Copies height rows of 24-bit pixels into 32-bit rows (blue, green, red, 255) at top. The source
// rows start at first, each step bytes after the one before (a negative step reads a bottom-up
// file from its last row); TIFF keeps red first, BMP blue first.
template <bool kRedFirst>
void CopyRows24Into(const unsigned char* first, ptrdiff_t step, unsigned char* top, ptrdiff_t stride, int width,
                    int height) {
  constexpr int kRed = kRedFirst ? 0 : 2, kBlue = 2 - kRed;
  for (int row = 0; row < height; ++row) {
    const unsigned char* from = first + row * step;
    unsigned char* to = top + row * stride;
    for (int column = 0; column < width; ++column, from += 3, to += 4) {
      to[0] = from[kBlue];
      to[1] = from[1];
      to[2] = from[kRed];
      to[3] = 0xFF;
    }
  }
}

// Where the rows of an uncompressed 24-bit page file lie: from offset, each rowBytes after the one
// before, the image's bottom row first in a BMP file, its top row first in a TIFF.
struct PlainRows {
  size_t offset = 0;
  size_t rowBytes = 0;
  bool bottomUp = false;
};

// A 24-bit uncompressed BMP of exactly width x height (as LoadScaledPicture and the rasteriser
// write them: bottom-up rows padded to 4 bytes), from its first available bytes (at least its
// headers) and its size.
bool BmpRowsOf(const unsigned char* head, size_t available, unsigned long long fileSize, int width, int height,
               PlainRows* rows) {
  if (available < 54 || head[0] != 'B' || head[1] != 'M') return false;
  if (static_cast<int>(LittleEndian(head + 18, 4)) != width || static_cast<int>(LittleEndian(head + 22, 4)) != height ||
      LittleEndian(head + 28, 2) != 24 || LittleEndian(head + 30, 4) != BI_RGB) {
    return false;
  }
  rows->offset = LittleEndian(head + 10, 4);
  rows->rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  rows->bottomUp = true;
  return rows->offset <= fileSize && (fileSize - rows->offset) / rows->rowBytes >= static_cast<size_t>(height);
}

// An uncompressed little-endian RGB TIFF of exactly width x height held in one strip, as the
// rasteriser writes its TIFF pages, from its first available bytes (which must hold its
// directory) and its size; false for any other TIFF.
bool PlainTiffRowsOf(const unsigned char* head, size_t available, unsigned long long fileSize, int width, int height,
                     PlainRows* rows) {
  if (available < 8 || head[0] != 'I' || head[1] != 'I' || LittleEndian(head + 2, 2) != 42) return false;
  size_t directory = LittleEndian(head + 4, 4);
  if (directory > available - 2) return false;
  size_t fields = LittleEndian(head + directory, 2);
  if ((available - directory - 2) / 12 < fields) return false;
  unsigned imageWidth = 0, imageHeight = 0, compression = 1, photometric = 0, samples = 1, planar = 1;
  unsigned bitsAt = 0, bitsCount = 0, offset = 0, offsets = 0, rowsPerStrip = 0xFFFFFFFF;
  for (size_t i = 0; i < fields; ++i) {
    const unsigned char* field = head + directory + 2 + i * 12;
    unsigned tag = LittleEndian(field, 2), type = LittleEndian(field + 2, 2), count = LittleEndian(field + 4, 4);
    unsigned value = type == 3 && count == 1 ? LittleEndian(field + 8, 2) : LittleEndian(field + 8, 4);
    switch (tag) {
      case 256: imageWidth = value; break;
      case 257: imageHeight = value; break;
      case 258: bitsAt = value, bitsCount = count; break;
      case 259: compression = value; break;
      case 262: photometric = value; break;
      case 273: offset = value, offsets = count; break;
      case 277: samples = value; break;
      case 278: rowsPerStrip = value; break;
      case 284: planar = value; break;
    }
  }
  if (static_cast<int>(imageWidth) != width || static_cast<int>(imageHeight) != height || compression != 1 ||
      photometric != 2 || samples != 3 || planar != 1 || offsets != 1 || rowsPerStrip < imageHeight ||
      bitsCount != 3 || available < 6 || bitsAt > available - 6) {
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    if (LittleEndian(head + bitsAt + 2 * i, 2) != 8) return false;
  }
  rows->offset = offset;
  rows->rowBytes = static_cast<size_t>(width) * 3;
  rows->bottomUp = false;
  return offset <= fileSize && (fileSize - offset) / rows->rowBytes >= static_cast<size_t>(height);
}

// Copies rows of a plain page file held whole into width x height 32-bit rows at top.
void CopyPlainInto(const ByteArray& bytes, const PlainRows& rows, unsigned char* top, ptrdiff_t stride, int width,
                   int height) {
  const unsigned char* first = bytes.data() + rows.offset;
  if (rows.bottomUp) {
    const ptrdiff_t step = -static_cast<ptrdiff_t>(rows.rowBytes);
    CopyRows24Into<false>(first + static_cast<size_t>(height - 1) * rows.rowBytes, step, top, stride, width, height);
  } else {
    CopyRows24Into<true>(first, static_cast<ptrdiff_t>(rows.rowBytes), top, stride, width, height);
  }
}

bool CopyBmpInto(const ByteArray& bmp, unsigned char* top, ptrdiff_t stride, int width, int height) {
  PlainRows rows;
  if (!BmpRowsOf(bmp.data(), bmp.size(), bmp.size(), width, height, &rows)) return false;
  CopyPlainInto(bmp, rows, top, stride, width, height);
  return true;
}

bool CopyPlainTiffInto(const ByteArray& tiff, unsigned char* top, ptrdiff_t stride, int width, int height) {
  PlainRows rows;
  if (!PlainTiffRowsOf(tiff.data(), tiff.size(), tiff.size(), width, height, &rows)) return false;
  CopyPlainInto(tiff, rows, top, stride, width, height);
  return true;
}

// A page that takes the picture route holds several page-sized copies while it decodes (its file,
// the decoded picture, the bitmap, the scaled copy): at most two such pages decode at once in the
// process, whatever the number of threads, so pages of other sizes keep a merge near its bound too.
class PictureRouteTurns {
 public:
  class Turn {
   public:
    explicit Turn(PictureRouteTurns& turns) : turns_(turns) { turns_.Enter(); }
    ~Turn() { turns_.Leave(); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

   private:
    PictureRouteTurns& turns_;
  };

 private:
  static constexpr int kAtOnce = 2;
  void Enter() {
    std::unique_lock<std::mutex> lock(mutex_);
    free_.wait(lock, [&] { return inside_ < kAtOnce; });
    ++inside_;
  }
  void Leave() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --inside_;
    }
    free_.notify_one();
  }
  std::mutex mutex_;
  std::condition_variable free_;
  int inside_ = 0;
};

// A page of another kind or size, scaled to width x height through the picture route in its turn.
ByteArray ScaledPageBmp(const ByteArray& bytes, int width, int height) {
  static PictureRouteTurns turns;
  PictureRouteTurns::Turn turn(turns);
  return LoadScaledPicture(bytes, width, height, true);
}

// One page file as width x height 32-bit rows at top. An opaque PNG, a JPEG, a 24-bit BMP or a
// plain TIFF of that size, which is what the rasteriser writes, goes straight into the rows: scaling it would
// give the same pixels at many times the cost. Any other page goes through LoadScaledPicture (block
// average). Touches no window, so worker threads run it. False when the file is missing or does
// not decode.
bool DecodePage(const std::string& file, int width, int height, unsigned char* top, ptrdiff_t stride) {
  ByteArray bytes;
  if (!ReadFileBytes(file, &bytes)) return false;
  switch (DecodeOpaquePngInto(bytes, width, height, top, stride)) {
    case OpaquePngResult::kDecoded: return true;
    case OpaquePngResult::kDamaged: return false;
    case OpaquePngResult::kOtherKind: break;
  }
  if (bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
    int decoded = QhJpegDecodeInto(bytes.data(), bytes.size(), width, height, top, stride);
    if (decoded != 0) return decoded > 0;
  }
  // 24-bit BMP and plain TIFF pages of the size, as the rasteriser writes them, are already what
  // the picture route makes.
  if (CopyBmpInto(bytes, top, stride, width, height) || CopyPlainTiffInto(bytes, top, stride, width, height)) {
    return true;
  }
  return CopyBmpInto(ScaledPageBmp(bytes, width, height), top, stride, width, height);
}

// A page of exactly width x height read a band of rows at a time, for pages larger than the page
// buffers, in the rasteriser's own kinds: an opaque PNG that is not interlaced or a JPEG (their
// compressed bytes read whole), a 24-bit BMP or a plain TIFF (their rows read from the file as they
// are needed). A BMP file keeps its rows bottom-up, so its bands come bottom band first: the order
// the BMP encoder takes them in.
class PageBands {
 public:
  PageBands() = default;
  PageBands(const PageBands&) = delete;
  PageBands& operator=(const PageBands&) = delete;
  ~PageBands() { QhJpegReadFree(jpeg_); }

  // False for a file of another size or kind, or one that cannot be read.
  bool Open(const std::string& path, int width, int height) {
    width_ = width;
    file_.reset(CreateFileW(SystemPath(AsWide(AnsiToUtf16(path))).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file_ || !GetFileSizeEx(file_.get(), &size)) return false;
    unsigned char head[64 << 10];
    DWORD got = 0;
    if (!ReadFile(file_.get(), head, sizeof head, &got, nullptr)) return false;
    const unsigned long long fileSize = static_cast<unsigned long long>(size.QuadPart);
    if (BmpRowsOf(head, got, fileSize, width, height, &rows_) ||
        PlainTiffRowsOf(head, got, fileSize, width, height, &rows_)) {
      LARGE_INTEGER at;
      at.QuadPart = static_cast<LONGLONG>(rows_.offset);
      return SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN) != FALSE;
    }
    rows_ = PlainRows();
    file_.reset();
    if (!ReadFileBytes(path, &bytes_)) return false;
    if (png_.Start(bytes_, width, height) == OpaquePngResult::kDecoded) {
      pngReady_ = true;
      return true;
    }
    int damaged = 0;
    jpeg_ = QhJpegReadStart(bytes_.data(), bytes_.size(), width, height, &damaged);
    return jpeg_ != nullptr;
  }
  bool BottomUp() const { return rows_.bottomUp; }

  // The next count rows into 32-bit rows at top: for a BMP file the rows above those read before,
  // otherwise the rows below.
  bool Read(unsigned char* top, int count, ptrdiff_t stride) {
    if (pngReady_) return png_.Read(top, count, stride);
    if (jpeg_) return QhJpegReadRows(jpeg_, top, count, stride) != 0;
    size_t bytes = rows_.rowBytes * static_cast<size_t>(count);
    try {
      if (piece_.size() < bytes) piece_.resize(bytes);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (size_t done = 0; done < bytes;) {
      DWORD got = 0, want = static_cast<DWORD>(std::min<size_t>(bytes - done, 1u << 24));
      if (!ReadFile(file_.get(), piece_.data() + done, want, &got, nullptr) || got == 0) return false;
      done += got;
    }
    if (rows_.bottomUp) {
      CopyRows24Into<false>(piece_.data() + static_cast<size_t>(count - 1) * rows_.rowBytes,
                            -static_cast<ptrdiff_t>(rows_.rowBytes), top, stride, width_, count);
    } else {
      CopyRows24Into<true>(piece_.data(), static_cast<ptrdiff_t>(rows_.rowBytes), top, stride, width_, count);
    }
    return true;
  }

 private:
  int width_ = 0;
  UniqueFile file_;
  PlainRows rows_;
  ByteArray piece_;
  ByteArray bytes_;
  OpaquePngRows png_;
  bool pngReady_ = false;
  QhJpegReader* jpeg_ = nullptr;
};

// Fills the canvas, cells column by column, each column top to bottom, decoding the pages in
// parallel, the calling thread among the threads. False when a file is missing or does not decode.
bool FillCanvas(const TextArray& files, int columns, int rows, int cellWidth, int cellHeight, Canvas& canvas) {
  size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto decode = [&] {
    while (!failed) {
      size_t k = next++;
      if (k >= cells) return;
      int x = static_cast<int>(k / rows) * cellWidth, y = static_cast<int>(k % rows) * cellHeight;
      if (!DecodePage(files[k], cellWidth, cellHeight, canvas.At(x, y), canvas.Stride())) failed = true;
    }
  };
  std::vector<UniqueHandle> workers = StartWorkers(std::min<size_t>(std::min<size_t>(ProcessorCount(), 8), cells) - 1, decode);
  decode();
  WaitForWorkers(workers);
  return !failed;
}

bool ComposeCanvas(const TextArray& files, int columns, int rows, int cellWidth, int cellHeight, Canvas& canvas) {
  if (columns < 1 || rows < 1 || cellWidth < 1 || cellHeight < 1) return false;
  long long cells = static_cast<long long>(columns) * rows;
  if (static_cast<long long>(files.size()) < cells) return false;
  long long width = static_cast<long long>(columns) * cellWidth;
  long long height = static_cast<long long>(rows) * cellHeight;
  if (width > INT_MAX || height > INT_MAX || width * height > kMaxCanvasBytes / 4) return false;
  return canvas.Create(static_cast<int>(width), static_cast<int>(height)) &&
         FillCanvas(files, columns, rows, cellWidth, cellHeight, canvas);
}

// BMP file bytes of the canvas at 32 bits per pixel, rows bottom-up as BMP files keep them.
ByteArray BmpFileBytesOf(Canvas& canvas) {
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = canvas.Width();
  info.biHeight = canvas.Height();
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  size_t pixelBytes = static_cast<size_t>(canvas.Stride()) * static_cast<size_t>(canvas.Height());
  info.biSizeImage = static_cast<DWORD>(pixelBytes);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = static_cast<DWORD>(file.bfOffBits + pixelBytes);
  ByteArray bytes;
  try {
    bytes.reserve(file.bfOffBits + pixelBytes);
  } catch (const std::bad_alloc&) {
    return {};
  }
  ByteArray fileHeader = DibBitmap::FileHeaderToBytes(file), infoHeader = DibBitmap::InfoHeaderToBytes(info);
  bytes.insert(bytes.end(), fileHeader.begin(), fileHeader.end());
  bytes.insert(bytes.end(), infoHeader.begin(), infoHeader.end());
  for (int y = canvas.Height(); y-- > 0;) {
    const unsigned char* row = canvas.At(0, y);
    bytes.insert(bytes.end(), row, row + canvas.Stride());
  }
  return bytes;
}

// The long image's bytes go to a pending file beside the result, gathered into large writes.
class PendingOutput : public EncodedOutput {
 public:
  explicit PendingOutput(PendingFile& file) : file_(file) { buffer_.reserve(kBufferBytes); }
  bool Append(const void* data, size_t size) override {
    const unsigned char* from = static_cast<const unsigned char*>(data);
    if (buffer_.size() + size > kBufferBytes && !Flush()) return false;
    if (size >= kBufferBytes) return WriteAll(from, size);
    buffer_.insert(buffer_.end(), from, from + size);
    return true;
  }
  bool Overwrite(unsigned long long offset, const void* data, size_t size) override {
    return Flush() && size <= MAXDWORD && file_.WriteAt(offset, data, static_cast<DWORD>(size));
  }
  bool Flush() {
    bool written = WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
    return written;
  }

 private:
  static constexpr size_t kBufferBytes = size_t{1} << 20;
  bool WriteAll(const unsigned char* data, size_t size) {
    for (size_t done = 0; done < size;) {
      DWORD piece = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 24));
      if (!file_.Write(data + done, piece)) return false;
      done += piece;
    }
    return true;
  }
  PendingFile& file_;
  ByteArray buffer_;
};

// Pages decoded by worker threads into a ring of page buffers and handed to the encoder on the
// calling thread one after another in their order: memory holds a few pages whatever their number.
// A worker takes the next page as soon as its buffer is free again; the calling thread waits for
// each page in turn, answering window messages meanwhile when it is the UI thread.
class PageRing {
 public:
  PageRing(const TextArray& pages, int width, int height, size_t buffers, bool measureGrey)
      : pages_(pages), width_(width), height_(height), measureGrey_(measureGrey), slots_(buffers) {}

  bool Allocate() {
    size_t bytes = static_cast<size_t>(width_) * 4 * static_cast<size_t>(height_);
    for (Slot& slot : slots_) {
      slot.pixels.reset(new (std::nothrow) unsigned char[bytes]);
      if (!slot.pixels) return false;
    }
    return true;
  }
  ptrdiff_t Stride() const { return ptrdiff_t{width_} * 4; }

  // The worker threads' loop.
  void Decode() {
    for (;;) {
      size_t k;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (failed_ || next_ >= pages_.size()) return;
        k = next_++;
        changed_.wait(lock, [&] { return failed_ || k < released_ + slots_.size(); });
        if (failed_) return;
      }
      Slot& slot = slots_[k % slots_.size()];
      bool decoded = DecodePage(pages_[k], width_, height_, slot.pixels.get(), Stride());
      bool grey = decoded && measureGrey_ && AllGreyBgrx(slot.pixels.get(), width_, height_, Stride());
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!decoded) failed_ = true;
        slot.page = k;
        slot.grey = grey;
      }
      changed_.notify_all();
    }
  }

  // Page k's rows once decoded; null when a page failed or stop was set. grey tells whether every
  // pixel is grey (only when measured).
  const unsigned char* Wait(size_t k, const std::atomic<bool>* stop, bool* grey) {
    bool pump = OnUiThread();
    Slot& slot = slots_[k % slots_.size()];
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (stop && *stop) failed_ = true;
      if (failed_ || slot.page == k) break;
      changed_.wait_for(lock, std::chrono::milliseconds(50));
      if (pump) {
        lock.unlock();
        DoEvents();
        lock.lock();
      }
    }
    if (failed_) return nullptr;
    *grey = slot.grey;
    return slot.pixels.get();
  }

  void Release(size_t k) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_[k % slots_.size()].page = kNone;
      released_ = k + 1;
    }
    changed_.notify_all();
  }

  // The workers take no more pages and the ones waiting for a buffer leave.
  void Cancel() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      failed_ = true;
    }
    changed_.notify_all();
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  struct Slot {
    std::unique_ptr<unsigned char[]> pixels;
    size_t page = kNone;   // the page whose rows it holds
    bool grey = false;
  };
  const TextArray& pages_;
  int width_, height_;
  bool measureGrey_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;       // the next page a worker takes
  size_t released_ = 0;   // pages the encoder is done with
  bool failed_ = false;
};

// The page buffers held at once: together at most this many bytes, so a long image of rendered
// pages stays within a small part of a 32-bit process whatever its length. Larger pages are read
// in bands (EncodeLargePages).
constexpr size_t kPageBufferBytes = size_t{96} << 20;

enum class PassResult { kWritten, kFailed, kNotGrey };

// Pages larger than the page buffers go to the encoder one after another, each read a band of rows
// at a time on the calling thread: memory holds one band of at most this many bytes (32-bit rows)
// whatever the page's size. A page that cannot be read so (another size or kind) is decoded whole,
// as before, into a buffer of its own.
constexpr size_t kBandBufferBytes = size_t{16} << 20;

PassResult EncodeLargePages(const TextArray& pages, int width, int height, bool grey, RowEncoder& encoder,
                            bool bottomUp, const std::atomic<bool>* stop) {
  const ptrdiff_t stride = ptrdiff_t{width} * 4;
  const int bandRows = static_cast<int>(std::max<ptrdiff_t>(1, std::min<ptrdiff_t>(height, kBandBufferBytes / stride)));
  std::unique_ptr<unsigned char[]> band(new (std::nothrow) unsigned char[static_cast<size_t>(stride) * bandRows]);
  if (!band) return PassResult::kFailed;
  const bool pump = OnUiThread();
  TextArray order = pages;
  if (bottomUp) ReverseArray(order);
  for (const std::string& file : order) {
    PageBands reader;
    std::unique_ptr<unsigned char[]> whole;
    if (!reader.Open(file, width, height) || reader.BottomUp() != bottomUp) {
      whole.reset(new (std::nothrow) unsigned char[static_cast<size_t>(stride) * static_cast<size_t>(height)]);
      if (!whole || !DecodePage(file, width, height, whole.get(), stride)) return PassResult::kFailed;
    }
    // Bands from the top, or for a bottom-up encoder from the bottom; each band's rows top down.
    for (int done = 0; done < height;) {
      if (stop && *stop) return PassResult::kFailed;
      const int rows = std::min(bandRows, height - done);
      const int top = bottomUp ? height - done - rows : done;
      const unsigned char* rowsAt = band.get();
      if (whole) {
        rowsAt = whole.get() + top * stride;
      } else if (!reader.Read(band.get(), rows, stride)) {
        return PassResult::kFailed;
      }
      if (grey && !AllGreyBgrx(rowsAt, width, rows, stride)) return PassResult::kNotGrey;
      if (!encoder.WriteRows(rowsAt, rows, stride)) return PassResult::kFailed;
      done += rows;
      if (pump) DoEvents();
    }
  }
  return encoder.Finish() ? PassResult::kWritten : PassResult::kFailed;
}

// One pass over the pages into the encoder: kNotGrey when grey was assumed and a page is not.
PassResult EncodePages(const TextArray& pages, int width, int height, bool grey, RowEncoder& encoder,
                       bool bottomUp, const std::atomic<bool>* stop) {
  unsigned long long pageBytes = static_cast<unsigned long long>(width) * 4 * static_cast<unsigned long long>(height);
  if (pageBytes > kPageBufferBytes) return EncodeLargePages(pages, width, height, grey, encoder, bottomUp, stop);
  size_t threads = std::min<size_t>(ProcessorCount(), 8);
  size_t buffers = std::max<size_t>(1, std::min<size_t>(kPageBufferBytes / pageBytes, threads + 2));
  buffers = std::min(buffers, pages.size());
  TextArray order = pages;
  if (bottomUp) ReverseArray(order);
  PageRing ring(order, width, height, buffers, grey);
  if (!ring.Allocate()) return PassResult::kFailed;
  std::vector<UniqueHandle> workers = StartWorkers(std::min(threads, buffers), [&] { ring.Decode(); });
  if (workers.empty()) return PassResult::kFailed;
  PassResult result = PassResult::kWritten;
  for (size_t k = 0; k < order.size(); ++k) {
    bool pageGrey = false;
    const unsigned char* rows = ring.Wait(k, stop, &pageGrey);
    if (!rows) {
      result = PassResult::kFailed;
    } else if (grey && !pageGrey) {
      result = PassResult::kNotGrey;
    } else if (!encoder.WriteRows(rows, height, ring.Stride())) {
      result = PassResult::kFailed;
    }
    if (result != PassResult::kWritten) break;
    ring.Release(k);
  }
  ring.Cancel();
  WaitForWorkers(workers);
  if (result == PassResult::kWritten && !encoder.Finish()) result = PassResult::kFailed;
  return result;
}

}  // namespace

int EncoderNumberForFormat(const std::string& format) {
  if (format == "bmp") return 1;
  if (format == "jpg") return 2;
  if (format == "gif") return 3;
  if (format == "tif") return 4;
  if (format == "png") return 5;
  return 0;
}

std::string PathWithoutExtension(const std::string& path) {
  return GetDirectoryPart(path) + GetFileName(path, false);
}

ByteArray LoadScaledPicture(const ByteArray& image, int width, int height, bool areaAverage) {
  if (width < 1 || height < 1) return {};
  std::shared_ptr<Picture> picture = Picture::FromBytes(image);
  if (!picture) return {};
  return ScaledBmpOf(*picture, width, height, areaAverage);
}

ByteArray ComposeImageGrid(const TextArray& files, int columns, int rows, int cellWidth, int cellHeight) {
  Canvas canvas;
  if (!ComposeCanvas(files, columns, rows, cellWidth, cellHeight, canvas)) return {};
  return BmpFileBytesOf(canvas);
}

bool MergeLongImage(const std::string& format, const std::string& pageFolder, const std::string& resultBase,
                    const std::atomic<bool>* stop) {
  int encoder = EncoderNumberForFormat(format);
  if (encoder == 0) return false;
  TextArray pages;
  FindFiles(pageFolder, "*." + format, &pages, true);
  SortTextArray(pages);
  if (pages.empty()) return false;
  ByteArray first = BytesOf(pages.front());   // read as the path it holds
  int width = GetImageWidth(first), height = GetImageHeight(first);
  if (width < 1 || height < 1 || static_cast<long long>(height) * static_cast<long long>(pages.size()) > INT_MAX ||
      !RowEncoderHolds(encoder, width, height * static_cast<int>(pages.size()))) {
    return false;
  }
  int totalHeight = height * static_cast<int>(pages.size());
  // A PNG is written grey until a page that is not grey comes; then it starts again in colour.
  bool grey = encoder == 5;
  for (;;) {
    PendingFile file(AsWide(AnsiToUtf16(GetDirectoryPart(resultBase))), OwnedPendingName);
    if (!file.ok()) return false;
    PendingOutput output(file);
    std::unique_ptr<RowEncoder> rows = StartRowEncoder(encoder, width, totalHeight, grey, output);
    if (!rows) return false;
    PassResult result =
        EncodePages(pages, width, height, grey, *rows, TakesBlocksBottomUp(encoder), stop);
    if (result == PassResult::kNotGrey) {
      grey = false;
      continue;
    }
    return result == PassResult::kWritten && output.Flush() &&
           file.CommitAsFirstFree(AsWide(AnsiToUtf16(resultBase)), AsWide(AnsiToUtf16(EncoderExtension(encoder))));
  }
}
