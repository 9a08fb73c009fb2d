#include "standins/pdf/image_writers.h"

#include <cstdlib>
#include <cstring>

#include "foundation/handles.h"
#include "standins/pdf/jpeg_encode.h"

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

}  // namespace

WriterScratch::~WriterScratch() { std::free(jpeg_.data); }

bool WriteWholeFile(const std::wstring& path, const void* data, std::size_t size) {
  OutputFile file(path);
  file.Write(data, size);
  return file.Finish();
}

// 24-bit bottom-up bitmap with a 40-byte info header; rows padded to 4 bytes.
bool WriteBmp(const std::wstring& path, const PageImage& image, WriterScratch& scratch) {
  const std::size_t rowSize = (static_cast<std::size_t>(image.width) * 3 + 3) & ~static_cast<std::size_t>(3);
  const unsigned long long pixelBytes = static_cast<unsigned long long>(rowSize) * image.height;
  if (pixelBytes + 54 > 0xFFFFFFFFull) return false;
  std::vector<unsigned char> header(54, 0);
  header[0] = 'B';
  header[1] = 'M';
  PutLe(header, 2, static_cast<unsigned>(pixelBytes + 54), 4);
  PutLe(header, 10, 54, 4);
  PutLe(header, 14, 40, 4);
  PutLe(header, 18, static_cast<unsigned>(image.width), 4);
  PutLe(header, 22, static_cast<unsigned>(image.height), 4);
  PutLe(header, 26, 1, 2);
  PutLe(header, 28, 24, 2);
  PutLe(header, 34, static_cast<unsigned>(pixelBytes), 4);
  PutLe(header, 38, DotsPerMetre(image.dpi), 4);
  PutLe(header, 42, DotsPerMetre(image.dpi), 4);
  StagedFile file(path, scratch.staging());
  file.Put(header.data(), header.size());
  const std::size_t pixelRow = static_cast<std::size_t>(image.width) * 3;
  const unsigned char padding[3] = {0, 0, 0};
  for (int y = image.height - 1; y >= 0; --y) {
    file.Put(image.samples + y * image.stride, pixelRow);
    file.Put(padding, rowSize - pixelRow);
  }
  return file.Finish();
}

// Baseline little-endian TIFF: uncompressed RGB, one strip, resolution in dots per inch.
bool WriteTiff(const std::wstring& path, const PageImage& image, WriterScratch& scratch) {
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
  const unsigned long long pixelBytes = static_cast<unsigned long long>(rowBytes) * image.height;
  constexpr unsigned kEntries = 13;
  constexpr unsigned kIfd = 8;
  constexpr unsigned kBits = kIfd + 2 + kEntries * 12 + 4;
  constexpr unsigned kXRes = kBits + 6;
  constexpr unsigned kYRes = kXRes + 8;
  constexpr unsigned kData = kYRes + 8;
  if (pixelBytes + kData > 0xFFFFFFFFull) return false;
  std::vector<unsigned char> header(kData, 0);
  header[0] = 'I';
  header[1] = 'I';
  PutLe(header, 2, 42, 2);
  PutLe(header, 4, kIfd, 4);
  PutLe(header, kIfd, kEntries, 2);
  struct Entry {
    unsigned tag, type, count, value;
  };
  const Entry entries[kEntries] = {
      {256, 4, 1, static_cast<unsigned>(image.width)},
      {257, 4, 1, static_cast<unsigned>(image.height)},
      {258, 3, 3, kBits},
      {259, 3, 1, 1},   // no compression
      {262, 3, 1, 2},   // RGB
      {273, 4, 1, kData},
      {277, 3, 1, 3},
      {278, 4, 1, static_cast<unsigned>(image.height)},
      {279, 4, 1, static_cast<unsigned>(pixelBytes)},
      {282, 5, 1, kXRes},
      {283, 5, 1, kYRes},
      {284, 3, 1, 1},   // chunky
      {296, 3, 1, 2},   // inches
  };
  std::size_t at = kIfd + 2;
  for (const Entry& entry : entries) {
    PutLe(header, at, entry.tag, 2);
    PutLe(header, at + 2, entry.type, 2);
    PutLe(header, at + 4, entry.count, 4);
    PutLe(header, at + 8, entry.value, entry.type == 3 && entry.count == 1 ? 2 : 4);
    at += 12;
  }
  for (int i = 0; i < 3; ++i) PutLe(header, kBits + 2 * i, 8, 2);
  PutLe(header, kXRes, static_cast<unsigned>(image.dpi), 4);
  PutLe(header, kXRes + 4, 1, 4);
  PutLe(header, kYRes, static_cast<unsigned>(image.dpi), 4);
  PutLe(header, kYRes + 4, 1, 4);
  StagedFile file(path, scratch.staging());
  file.Put(header.data(), header.size());
  // Row by row through the staging memory even when the rows lie end to end: under Wine, writing a
  // page's pixels straight from their memory took a tenth longer than copying them to the staging
  // memory first (whose 64 KB stay in the processor's cache) and writing from there.
  for (int y = 0; y < image.height; ++y) file.Put(image.samples + y * image.stride, rowBytes);
  return file.Finish();
}

bool WriteJpeg(const std::wstring& path, const PageImage& image, WriterScratch& scratch) {
  QhByteSink& jpeg = scratch.jpeg();
  if (!QhEncodeJpeg(image.samples, image.width, image.height, image.stride, image.dpi, kJpegQuality, &jpeg)) {
    return false;
  }
  return WriteWholeFile(path, jpeg.data, jpeg.size);
}
