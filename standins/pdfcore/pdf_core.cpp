#include "standins/pdfcore/pdf_core.h"

#include <map>
#include <mutex>
#include <string>

#include "standins/pdfkit/mupdf_calls.h"
#include "standins/pdfkit/pdf_document.h"

namespace {

std::mutex tableMutex;
std::map<int, int> pageCounts;   // handle -> page count
int lastHandle = 0;

std::wstring AnsiToWide(const char* text) {
  if (!text || !*text) return std::wstring();
  int size = MultiByteToWideChar(936, 0, text, -1, nullptr, 0);
  if (size <= 1) return std::wstring();
  std::wstring result(size, L'\0');
  MultiByteToWideChar(936, 0, text, -1, &result[0], size);
  result.resize(size - 1);
  return result;
}

int PageCountOf(const char* path, const char* password) {
  ContextPtr ctx = NewRendererContext();
  if (!ctx) return kPdfUnreadable;
  DocumentPtr doc;
  switch (OpenPdf(ctx.get(), AnsiToWide(path), AnsiToWide(password), &doc, nullptr)) {
    case PdfOpenResult::Opened:
      break;
    case PdfOpenResult::PasswordNeeded:
      return kPdfPasswordNeeded;
    case PdfOpenResult::Unreadable:
      return kPdfUnreadable;
  }
  int pages = QhCountPages(ctx.get(), doc.get(), nullptr, 0);
  return pages < 0 ? kPdfUnreadable : pages;
}

int AddHandle(int pages) {
  std::lock_guard<std::mutex> lock(tableMutex);
  // Handles stay positive; after wrapping, numbers still in use are skipped.
  do {
    lastHandle = lastHandle == 0x7FFFFFFF ? 1 : lastHandle + 1;
  } while (pageCounts.count(lastHandle));
  pageCounts[lastHandle] = pages;
  return lastHandle;
}

}  // namespace

// The converter loads this library into its own process: nothing may escape from here.
int WINAPI OpenPDF(const char* path, const char* password) {
  if (!path || !*path) return kPdfUnreadable;
  try {
    int pages = PageCountOf(path, password);
    return pages < 0 ? pages : AddHandle(pages);
  } catch (...) {
    return kPdfUnreadable;
  }
}

// Zero for a handle that is not open (including the failure values of OpenPDF).
int WINAPI GetPageNum(int handle) {
  std::lock_guard<std::mutex> lock(tableMutex);
  auto found = pageCounts.find(handle);
  return found == pageCounts.end() ? 0 : found->second;
}

void WINAPI ClosePDF(int handle) {
  std::lock_guard<std::mutex> lock(tableMutex);
  pageCounts.erase(handle);
}
