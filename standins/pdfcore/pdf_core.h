// PDFCore.dll: page count and password checks for the converter's file list. Handles name a page
// count kept by the library; the document itself is closed again before OpenPDF returns.
#pragma once

#include <windows.h>

constexpr int kPdfPasswordNeeded = -2;   // a password is needed, or the given one is wrong
constexpr int kPdfUnreadable = -1;       // not a PDF, damaged, or not found

extern "C" {
int WINAPI OpenPDF(const char* path, const char* password);
int WINAPI GetPageNum(int handle);
void WINAPI ClosePDF(int handle);
}
