// Page image files: 8-bit pixels of three channels, written in one of the four formats as the rows
// come, a band of rows at a time, so that a page far larger than the pixel memory can be written.
// The bitmap writer takes blue-green-red pixels, the order its files store; the others take
// red-green-blue. Files are written in pieces of 64 KB, never row by row.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <mupdf/fitz.h>

// Memory a page worker keeps from page to page, so that writing a page allocates nothing once the
// first page has been written.
class WriterScratch {
 public:
  std::vector<unsigned char>& staging() { return staging_; }

 private:
  std::vector<unsigned char> staging_;
};

struct PageFileSpec {
  std::wstring format;   // "png", "jpg", "bmp" or "tif"
  int width = 0;
  int height = 0;
  int dpi = 0;
};

// One page file being written. The bands come top band first, except for BMP, whose files keep
// their rows from the bottom up: its bands come bottom band first (see BandsBottomUp), so that
// every file is written front to back. Within a band the rows are always top to bottom. The file
// is removed again unless Finish succeeds.
class PageFileWriter {
 public:
  virtual ~PageFileWriter() = default;
  // count rows, the first at top, each stride bytes after the one above.
  virtual bool WriteBand(const unsigned char* top, int count, std::ptrdiff_t stride) = 0;
  // Completes the file after the last band; false when rows are missing or a write fails.
  virtual bool Finish() = 0;
};

// Whether the format holds a page of that size: JPEG up to 65,500 pixels a side (libjpeg's
// bound), BMP and TIFF files under 4 GB (their sizes and offsets are 32-bit), PNG any.
bool PageFormatHolds(const PageFileSpec& spec);
bool BandsBottomUp(const std::wstring& format);
// The writer of a new file at path, its header written; null, with no file left, when the format
// does not hold the page or the file cannot be made. ctx: the calling thread's renderer context,
// which writes the PNG files.
std::unique_ptr<PageFileWriter> StartPageFile(fz_context* ctx, const std::wstring& path, const PageFileSpec& spec,
                                              WriterScratch& scratch);
