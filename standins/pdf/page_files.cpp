/*
 * Builds a page file's name, zero-padding the page number to the last page's digit count, at least
 * four.
 */
#include "standins/pdf/page_files.h"

std::wstring PageFileName(const std::wstring& outputBase, int page, int lastPage, const std::wstring& format) {
  std::wstring digits = std::to_wstring(page);
  std::size_t width = std::to_wstring(lastPage).size();
  // Page 7 of 12 gives _0007; page 7 of 12345 gives _00007.
  if (width < 4) width = 4;
  if (digits.size() < width) digits.insert(0, width - digits.size(), L'0');
  return outputBase + L"_" + digits + L"." + format;
}
