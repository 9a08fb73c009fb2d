// PDFCore.dll, the outside PDF library that ships beside the converter: page counts and password
// checks for the PDF job list. Bound by name on the first call; a missing library or function is a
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
