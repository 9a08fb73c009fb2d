// Page image files: 8-bit pixels of three channels, top row first, written in one of the four
// formats. The bitmap writer takes blue-green-red pixels, the order its files store; the others
// take red-green-blue. Files are written in pieces of 64 KB, never row by row.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "standins/pdf/jpeg_encode.h"

struct PageImage {
  const unsigned char* samples = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;   // bytes from one row to the next
  int dpi = 0;
};

// Memory a page worker keeps from page to page, so that writing a page allocates nothing once the
// first page of its size has been written.
class WriterScratch {
 public:
  WriterScratch() = default;
  WriterScratch(const WriterScratch&) = delete;
  WriterScratch& operator=(const WriterScratch&) = delete;
  ~WriterScratch();

  QhByteSink& jpeg() { return jpeg_; }
  std::vector<unsigned char>& staging() { return staging_; }

 private:
  QhByteSink jpeg_{};
  std::vector<unsigned char> staging_;
};

bool WriteWholeFile(const std::wstring& path, const void* data, std::size_t size);
bool WriteBmp(const std::wstring& path, const PageImage& bgr, WriterScratch& scratch);
bool WriteTiff(const std::wstring& path, const PageImage& rgb, WriterScratch& scratch);
bool WriteJpeg(const std::wstring& path, const PageImage& rgb, WriterScratch& scratch);
