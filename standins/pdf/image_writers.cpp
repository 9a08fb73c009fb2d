#include "standins/pdf/image_writers.h"

#include <cstring>

#include "foundation/handles.h"
#include "standins/pdf/jpeg_encode.h"
#include "standins/pdfkit/mupdf_calls.h"

namespace {

constexpr int kJpegQuality = 90;
// Files go to the system in pieces of this size. Larger writes cost more system time per byte, not
// less: 3.7 GB of page files took 9 to 15 s of system time in 1 MB writes, 5.6 s in 256 KB writes
// and 1.3 to 2 s in 64 KB writes; smaller pieces gained nothing more.
constexpr std::size_t kWriteBytes = 64 * 1024;

// A file written in pieces; the file is removed again unless Finish succeeds.
class OutputFile {
 public:
  explicit OutputFile(const std::wstring& path)
      : path_(path),
        file_(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          nullptr)),
        ok_(static_cast<bool>(file_)) {}
  ~OutputFile() {
    if (file_ && !finished_) {
      file_.reset();
      DeleteFileW(path_.c_str());
    }
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (ok_ && size > 0) {
      DWORD chunk = static_cast<DWORD>(size > kWriteBytes ? kWriteBytes : size);
      DWORD written = 0;
      ok_ = WriteFile(file_.get(), bytes, chunk, &written, nullptr) && written == chunk;
      bytes += chunk;
      size -= chunk;
    }
  }
  bool Finish() {
    finished_ = ok_;
    return ok_;
  }
  bool ok() const { return ok_; }

 private:
  std::wstring path_;
  UniqueFile file_;
  bool ok_;
  bool finished_ = false;
};

// Gathers small pieces (headers, rows) in the scratch memory into whole write pieces; a large piece
// goes straight to the file.
class StagedFile {
 public:
  StagedFile(const std::wstring& path, std::vector<unsigned char>& staging) : file_(path), staging_(staging) {
    if (staging_.size() < kWriteBytes) staging_.resize(kWriteBytes);
  }
  void Put(const void* data, std::size_t size) {
    if (used_ + size > staging_.size()) Flush();
    if (size >= staging_.size()) {
      file_.Write(data, size);
      return;
    }
    std::memcpy(staging_.data() + used_, data, size);
    used_ += size;
  }
  bool Finish() {
    Flush();
    return file_.Finish();
  }
  bool ok() const { return file_.ok(); }

 private:
  void Flush() {
    file_.Write(staging_.data(), used_);
    used_ = 0;
  }
  OutputFile file_;
  std::vector<unsigned char>& staging_;
  std::size_t used_ = 0;
};


void PutLe(std::vector<unsigned char>& out, std::size_t at, unsigned value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

unsigned DotsPerMetre(int dpi) { return static_cast<unsigned>(dpi * 10000.0 / 254.0 + 0.5); }

constexpr unsigned long long kMax32 = 0xFFFFFFFFull;
constexpr int kMaxJpegSide = 65500;

std::size_t BmpRowBytes(int width) { return (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3); }
constexpr unsigned kBmpHeaderBytes = 54;

// The TIFF header: its directory, bits per sample and resolution, then the pixels in one strip.
constexpr unsigned kTiffEntries = 13;
constexpr unsigned kTiffIfd = 8;
constexpr unsigned kTiffBits = kTiffIfd + 2 + kTiffEntries * 12 + 4;
constexpr unsigned kTiffXRes = kTiffBits + 6;
constexpr unsigned kTiffYRes = kTiffXRes + 8;
constexpr unsigned kTiffData = kTiffYRes + 8;

// Counts the rows given against the page's height.
class RowCount {
 public:
  explicit RowCount(int height) : left_(height) {}
  bool Take(int count) {
    if (count < 0 || count > left_) return false;
    left_ -= count;
    return true;
  }
  bool Done() const { return left_ == 0; }

 private:
  int left_;
};

// What the BMP and TIFF writers share: a header, then the page's uncompressed rows, all through
// the staging memory; finished only when every row came.
class UncompressedFile : public PageFileWriter {
 public:
  bool ok() const { return file_.ok(); }
  bool Finish() override { return rows_.Done() && file_.Finish(); }

 protected:
  UncompressedFile(const std::wstring& path, const PageFileSpec& spec, WriterScratch& scratch)
      : file_(path, scratch.staging()), width_(spec.width), rows_(spec.height) {}

  StagedFile file_;
  int width_;
  RowCount rows_;
};

// 24-bit bottom-up bitmap with a 40-byte info header; rows padded to 4 bytes. Each band's rows
// go to the file last first.
class BmpFile : public UncompressedFile {
 public:
  BmpFile(const std::wstring& path, const PageFileSpec& spec, WriterScratch& scratch)
      : UncompressedFile(path, spec, scratch) {
    const std::size_t rowSize = BmpRowBytes(spec.width);
    const unsigned long long pixelBytes = static_cast<unsigned long long>(rowSize) * spec.height;
    std::vector<unsigned char> header(kBmpHeaderBytes, 0);
    header[0] = 'B';
    header[1] = 'M';
    PutLe(header, 2, static_cast<unsigned>(pixelBytes + kBmpHeaderBytes), 4);
    PutLe(header, 10, kBmpHeaderBytes, 4);
    PutLe(header, 14, 40, 4);
    PutLe(header, 18, static_cast<unsigned>(spec.width), 4);
    PutLe(header, 22, static_cast<unsigned>(spec.height), 4);
    PutLe(header, 26, 1, 2);
    PutLe(header, 28, 24, 2);
    PutLe(header, 34, static_cast<unsigned>(pixelBytes), 4);
    PutLe(header, 38, DotsPerMetre(spec.dpi), 4);
    PutLe(header, 42, DotsPerMetre(spec.dpi), 4);
    file_.Put(header.data(), header.size());
  }

  bool WriteBand(const unsigned char* top, int count, std::ptrdiff_t stride) override {
    if (!rows_.Take(count)) return false;
    const std::size_t pixelRow = static_cast<std::size_t>(width_) * 3;
    const unsigned char padding[3] = {0, 0, 0};
    for (int y = count - 1; y >= 0; --y) {
      file_.Put(top + y * stride, pixelRow);
      file_.Put(padding, BmpRowBytes(width_) - pixelRow);
    }
    return file_.ok();
  }
};

// Baseline little-endian TIFF: uncompressed RGB, one strip, resolution in dots per inch.
class TiffFile : public UncompressedFile {
 public:
  TiffFile(const std::wstring& path, const PageFileSpec& spec, WriterScratch& scratch)
      : UncompressedFile(path, spec, scratch) {
    const unsigned long long pixelBytes = static_cast<unsigned long long>(spec.width) * 3 * spec.height;
    std::vector<unsigned char> header(kTiffData, 0);
    header[0] = 'I';
    header[1] = 'I';
    PutLe(header, 2, 42, 2);
    PutLe(header, 4, kTiffIfd, 4);
    PutLe(header, kTiffIfd, kTiffEntries, 2);
    struct Entry {
      unsigned tag, type, count, value;
    };
    const Entry entries[kTiffEntries] = {
        {256, 4, 1, static_cast<unsigned>(spec.width)},
        {257, 4, 1, static_cast<unsigned>(spec.height)},
        {258, 3, 3, kTiffBits},
        {259, 3, 1, 1},   // no compression
        {262, 3, 1, 2},   // RGB
        {273, 4, 1, kTiffData},
        {277, 3, 1, 3},
        {278, 4, 1, static_cast<unsigned>(spec.height)},
        {279, 4, 1, static_cast<unsigned>(pixelBytes)},
        {282, 5, 1, kTiffXRes},
        {283, 5, 1, kTiffYRes},
        {284, 3, 1, 1},   // chunky
        {296, 3, 1, 2},   // inches
    };
    std::size_t at = kTiffIfd + 2;
    for (const Entry& entry : entries) {
      PutLe(header, at, entry.tag, 2);
      PutLe(header, at + 2, entry.type, 2);
      PutLe(header, at + 4, entry.count, 4);
      PutLe(header, at + 8, entry.value, entry.type == 3 && entry.count == 1 ? 2 : 4);
      at += 12;
    }
    for (int i = 0; i < 3; ++i) PutLe(header, kTiffBits + 2 * i, 8, 2);
    PutLe(header, kTiffXRes, static_cast<unsigned>(spec.dpi), 4);
    PutLe(header, kTiffXRes + 4, 1, 4);
    PutLe(header, kTiffYRes, static_cast<unsigned>(spec.dpi), 4);
    PutLe(header, kTiffYRes + 4, 1, 4);
    file_.Put(header.data(), header.size());
  }

  // Row by row through the staging memory even when the rows lie end to end: under Wine, writing
  // a page's pixels straight from their memory took a tenth longer than copying them to the
  // staging memory first (whose 64 KB stay in the processor's cache) and writing from there.
  bool WriteBand(const unsigned char* top, int count, std::ptrdiff_t stride) override {
    if (!rows_.Take(count)) return false;
    for (int y = 0; y < count; ++y) file_.Put(top + y * stride, static_cast<std::size_t>(width_) * 3);
    return file_.ok();
  }
};

int PutInFile(void* file, const void* data, std::size_t size) {
  OutputFile& out = *static_cast<OutputFile*>(file);
  out.Write(data, size);
  return out.ok() ? 1 : 0;
}

class JpegFile : public PageFileWriter {
 public:
  JpegFile(const std::wstring& path, const PageFileSpec& spec) : file_(path) {
    if (file_.ok()) {
      jpeg_ = QhJpegFileStart(spec.width, spec.height, spec.dpi, kJpegQuality,
                              [](void* file, const unsigned char* data, std::size_t size) {
                                return PutInFile(file, data, size);
                              },
                              &file_);
    }
  }
  ~JpegFile() override { QhJpegFileFree(jpeg_); }
  JpegFile(const JpegFile&) = delete;
  JpegFile& operator=(const JpegFile&) = delete;
  bool ok() const { return jpeg_ != nullptr; }

  bool WriteBand(const unsigned char* top, int count, std::ptrdiff_t stride) override {
    return QhJpegFileRows(jpeg_, top, count, stride) != 0;
  }
  bool Finish() override { return QhJpegFileFinish(jpeg_) && file_.Finish(); }

 private:
  OutputFile file_;
  QhJpegFile* jpeg_ = nullptr;
};

class PngFile : public PageFileWriter {
 public:
  PngFile(fz_context* ctx, const std::wstring& path, const PageFileSpec& spec) : file_(path) {
    if (file_.ok()) png_ = QhPngRowsStart(ctx, spec.width, spec.height, spec.dpi, PutInFile, &file_, nullptr, 0);
  }
  ~PngFile() override { QhPngRowsFree(png_); }
  PngFile(const PngFile&) = delete;
  PngFile& operator=(const PngFile&) = delete;
  bool ok() const { return png_ != nullptr; }

  bool WriteBand(const unsigned char* top, int count, std::ptrdiff_t stride) override {
    return QhPngRowsWrite(png_, top, count, stride, nullptr, 0) != 0;
  }
  bool Finish() override { return QhPngRowsFinish(png_, nullptr, 0) && file_.Finish(); }

 private:
  OutputFile file_;
  QhPngRows* png_ = nullptr;
};

template <typename Writer>
std::unique_ptr<PageFileWriter> Started(std::unique_ptr<Writer> writer) {
  if (!writer->ok()) return nullptr;
  return writer;
}

}  // namespace

bool PageFormatHolds(const PageFileSpec& spec) {
  if (spec.width < 1 || spec.height < 1) return false;
  const unsigned long long rows = static_cast<unsigned long long>(spec.height);
  if (spec.format == L"jpg") return spec.width <= kMaxJpegSide && spec.height <= kMaxJpegSide;
  if (spec.format == L"bmp") return kBmpHeaderBytes + BmpRowBytes(spec.width) * rows <= kMax32;
  if (spec.format == L"tif") return kTiffData + static_cast<unsigned long long>(spec.width) * 3 * rows <= kMax32;
  return spec.format == L"png";
}

bool BandsBottomUp(const std::wstring& format) { return format == L"bmp"; }

std::unique_ptr<PageFileWriter> StartPageFile(fz_context* ctx, const std::wstring& path, const PageFileSpec& spec,
                                              WriterScratch& scratch) {
  if (!PageFormatHolds(spec)) return nullptr;
  if (spec.format == L"png") return Started(std::make_unique<PngFile>(ctx, path, spec));
  if (spec.format == L"jpg") return Started(std::make_unique<JpegFile>(path, spec));
  if (spec.format == L"bmp") return Started(std::make_unique<BmpFile>(path, spec, scratch));
  return Started(std::make_unique<TiffFile>(path, spec, scratch));
}
