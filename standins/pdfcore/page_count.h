// Page counts and password checks on the PDF structure library, for PDFCore.dll's calls.
#pragma once

// The page count, kPdfPasswordNeeded or kPdfUnreadable (pdf_core.h), for a code-page-936 path and
// password; never throws, and the file is closed again before it returns.
int CountPdfPages(const char* path, const char* password);
