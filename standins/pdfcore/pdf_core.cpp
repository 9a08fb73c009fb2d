#include "standins/pdfcore/pdf_core.h"

#include <map>
#include <mutex>

#include "standins/pdfcore/page_count.h"

namespace {

std::mutex tableMutex;
std::map<int, int> pageCounts;   // handle -> page count
int lastHandle = 0;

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
  try {
    int pages = CountPdfPages(path, password);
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
