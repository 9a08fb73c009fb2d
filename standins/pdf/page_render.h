// Renders a page range of an open document into page image files. The calling thread and worker
// threads, each with a renderer context and a copy of the document of its own, take the pages in
// order and read, draw, encode and write them in parallel, each page into pixel memory that the
// pages before it used.
#pragma once

#include <string>
#include <vector>

#include "standins/pdfkit/mupdf_owners.h"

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
};

// Pixel memory that pages being drawn, and the memory kept for the next ones, may hold at once; a
// page that needs more fails alone too.
constexpr unsigned long long kPixelBudget = 512ull << 20;

unsigned long long PagePixelBytes(int width, int height);
bool RenderPages(const PageRenderJob& job, std::vector<std::wstring>* written, std::string* reason);
