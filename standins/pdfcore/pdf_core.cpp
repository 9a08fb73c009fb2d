#include "standins/pdfcore/pdf_core.h"

#include <map>
#include <mutex>
#include <vector>

#include "standins/pdfcore/page_count.h"

namespace {

std::mutex tableMutex;
struct OpenedPdf {
  int pages = 0;
  std::vector<RenderedPageSize> sizes;
};
std::map<int, OpenedPdf> opened;   // by handle
int lastHandle = 0;

int AddHandle(OpenedPdf pdf) {
  std::lock_guard<std::mutex> lock(tableMutex);
  // Handles stay positive; after wrapping, numbers still in use are skipped.
  do {
    lastHandle = lastHandle == 0x7FFFFFFF ? 1 : lastHandle + 1;
  } while (opened.count(lastHandle));
  opened[lastHandle] = std::move(pdf);
  return lastHandle;
}

}  // namespace

// The converter loads this library into its own process: nothing may escape from here.
int WINAPI OpenPDF(const char* path, const char* password) {
  try {
    OpenedPdf pdf;
    pdf.pages = CountPdfPages(path, password, &pdf.sizes);
    return pdf.pages < 0 ? pdf.pages : AddHandle(std::move(pdf));
  } catch (...) {
    return kPdfUnreadable;
  }
}

// Zero for a handle that is not open (including the failure values of OpenPDF).
int WINAPI GetPageNum(int handle) {
  std::lock_guard<std::mutex> lock(tableMutex);
  auto found = opened.find(handle);
  return found == opened.end() ? 0 : found->second.pages;
}

void WINAPI ClosePDF(int handle) {
  std::lock_guard<std::mutex> lock(tableMutex);
  opened.erase(handle);
}

int WINAPI GetPageSize(int handle, int page, float* width, float* height) {
  RenderedPageSize size;
  {
    std::lock_guard<std::mutex> lock(tableMutex);
    auto found = opened.find(handle);
    if (found != opened.end() && page >= 1 && static_cast<size_t>(page) <= found->second.sizes.size()) {
      size = found->second.sizes[page - 1];
    }
  }
  if (width) *width = size.width;
  if (height) *height = size.height;
  return size.width > 0 && size.height > 0 ? 1 : 0;
}
