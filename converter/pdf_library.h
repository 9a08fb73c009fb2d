// PDFCore.dll, the outside PDF library that ships beside the converter: page counts and password
// checks for the PDF job list, and page sizes for the run. Bound by name on the first call; a missing library or function is a
// runtime error that stops the program.
#pragma once

#include <string>

// The library's answer for a document that needs a password, or whose given password is wrong.
constexpr int kPdfNeedsPassword = -2;

// A handle above 0 when the document opened; kPdfNeedsPassword; other values below 1 for other
// failures. Texts are code-page-936.
int PdfCoreOpen(const std::string& path, const std::string& password);
int PdfCorePageCount(int handle);
void PdfCoreClose(int handle);
// The size in points of page (1-based) as the rasteriser renders it; false when unknown.
bool PdfCorePageSize(int handle, int page, double* width, double* height);

// What the library tells of a row's PDF just before the run renders it.
struct PdfProbe {
  int pages = 0;                      // 0 when it no longer opens (with the row's password)
  double pageWidth = 0, pageHeight = 0;   // the asked page's size in points; 0 when unknown
};
// Opens the PDF with the password as adding it did, and measures one of its pages.
PdfProbe ProbePdf(const std::string& path, const std::string& password, int page);
