// Renders a page range of an open document into page image files. The calling thread and worker
// threads, each with a renderer context and a copy of the document of its own, take the pages in
// order and read, draw, encode and write them in parallel, each page into pixel memory that the
// pages before it used. A page larger than one band is drawn and written in horizontal bands, one
// after another.
#pragma once

#include <string>
#include <vector>

#include "standins/pdfkit/mupdf_owners.h"

// Pixel memory that pages being drawn, and the memory kept for the next ones, may hold at once.
constexpr unsigned long long kPixelBudget = 512ull << 20;
// A page whose pixels (3 bytes each) fit this is drawn whole. A larger one is drawn in horizontal
// bands of at most this many bytes (at least one row), each band drawn into the same block and
// handed to the file's writer before the next: a page holds at most one band of pixels, whatever
// its size.
constexpr unsigned long long kBandBytes = 64ull << 20;

struct PageRenderJob {
  fz_context* ctx = nullptr;   // the caller's thread's own
  fz_document* doc = nullptr;  // opened with ctx; the caller's thread draws from it
  std::wstring pdfPath;        // the other threads open their copies from here
  std::wstring password;
  int first = 0;               // 1-based, inclusive
  int last = 0;
  int dpi = 0;
  std::wstring format;
  std::wstring outputBase;
  unsigned long long pixelBudget = kPixelBudget;
  unsigned long long bandBytes = kBandBytes;
};

unsigned long long PagePixelBytes(int width, int height);
bool RenderPages(const PageRenderJob& job, std::vector<std::wstring>* written, std::string* reason);
