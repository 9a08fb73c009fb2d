/*
 * Thin wrappers that look up PDFCore.dll functions by name through OutsideLibrary and call them.
 * ProbePdf opens a document, reads its page count and one page's size, then closes the handle.
 */
#include "converter/pdf_library.h"

#include <windows.h>

#include "runtime/outside_library.h"

namespace {

using OpenPdfFunction = int(WINAPI*)(const char* path, const char* password);
using GetPageNumFunction = int(WINAPI*)(int handle);
using ClosePdfFunction = void(WINAPI*)(int handle);
using GetPageSizeFunction = int(WINAPI*)(int handle, int page, float* width, float* height);

OutsideLibrary& PdfCore() {
  // A function-local static: the library is loaded on first use and shared by every wrapper.
  static OutsideLibrary library("PDFCore.dll");
  return library;
}

}  // namespace

int PdfCoreOpen(const std::string& path, const std::string& password) {
  return PdfCore().Get<OpenPdfFunction>("OpenPDF")(path.c_str(), password.c_str());
}

int PdfCorePageCount(int handle) { return PdfCore().Get<GetPageNumFunction>("GetPageNum")(handle); }

void PdfCoreClose(int handle) { PdfCore().Get<ClosePdfFunction>("ClosePDF")(handle); }

bool PdfCorePageSize(int handle, int page, double* width, double* height) {
  float w = 0, h = 0;
  // The size counts as known only when the call returns nonzero and both sides are positive.
  bool known = PdfCore().Get<GetPageSizeFunction>("GetPageSize")(handle, page, &w, &h) != 0 && w > 0 && h > 0;
  *width = known ? w : 0;
  *height = known ? h : 0;
  return known;
}

PdfProbe ProbePdf(const std::string& path, const std::string& password, int page) {
  PdfProbe probe;
  int handle = PdfCoreOpen(path, password);
  // Any handle below 1, kPdfNeedsPassword included, gives a probe with 0 pages and 0 sizes.
  if (handle < 1) return probe;
  probe.pages = PdfCorePageCount(handle);
  // The result is not checked, because PdfCorePageSize already writes 0 for an unknown size.
  PdfCorePageSize(handle, page, &probe.pageWidth, &probe.pageHeight);
  PdfCoreClose(handle);
  return probe;
}
