// Page counts and password checks on the PDF structure library, for PDFCore.dll's calls.
#pragma once

#include <vector>

// A page's size in points as a renderer draws it: the crop box within the media box, turned by the
// page's rotation and scaled by its user unit.
struct RenderedPageSize {
  float width = 0, height = 0;
};

// The page count, kPdfPasswordNeeded or kPdfUnreadable (pdf_core.h), for a code-page-936 path and
// password; never throws, and the file is closed again before it returns. With sizes, the size of
// every page in page order goes there too.
int CountPdfPages(const char* path, const char* password, std::vector<RenderedPageSize>* sizes = nullptr);
