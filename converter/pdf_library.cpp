#include "converter/pdf_library.h"

#include <windows.h>

#include "runtime/outside_library.h"

namespace {

using OpenPdfFunction = int(WINAPI*)(const char* path, const char* password);
using GetPageNumFunction = int(WINAPI*)(int handle);
using ClosePdfFunction = void(WINAPI*)(int handle);

OutsideLibrary& PdfCore() {
  static OutsideLibrary library("PDFCore.dll");
  return library;
}

}  // namespace

int PdfCoreOpen(const std::string& path, const std::string& password) {
  return PdfCore().Get<OpenPdfFunction>("OpenPDF")(path.c_str(), password.c_str());
}

int PdfCorePageCount(int handle) { return PdfCore().Get<GetPageNumFunction>("GetPageNum")(handle); }

void PdfCoreClose(int handle) { PdfCore().Get<ClosePdfFunction>("ClosePDF")(handle); }

PdfProbe ProbePdf(const std::string& path, const std::string& password) {
  PdfProbe probe;
  int handle = PdfCoreOpen(path, password);
  if (handle < 1) return probe;
  probe.pages = PdfCorePageCount(handle);
  PdfCoreClose(handle);
  return probe;
}
