// PDFCore.dll: page count and password checks for the converter's file list, and the page sizes
// that let a run judge its output before the rasteriser starts. Handles name a page count and the
// pages' sizes kept by the library; the document itself is closed again before OpenPDF returns.
#pragma once

#include <windows.h>

constexpr int kPdfPasswordNeeded = -2;   // a password is needed, or the given one is wrong
constexpr int kPdfUnreadable = -1;       // not a PDF, damaged, or not found

extern "C" {
int WINAPI OpenPDF(const char* path, const char* password);
int WINAPI GetPageNum(int handle);
void WINAPI ClosePDF(int handle);
// The size in points of page (1-based) as the rasteriser renders it (crop box, rotation, user
// unit); 1, or 0 with both sizes 0 for a handle that is not open or a page it does not have.
int WINAPI GetPageSize(int handle, int page, float* width, float* height);
}
