#include "converter/pdf_run_plan.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "controls/row_encoders.h"
#include "converter/long_image.h"
#include "converter/page_swap.h"
#include "converter/run_leftovers.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/pending_file.h"
#include "foundation/process.h"
#include "foundation/text.h"

namespace {

// Enough for every PDF of one name that a folder can hold; past it the row fails.
constexpr int kMaxFolderNumber = 9999;

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

std::wstring WidePath(const std::string& path) { return AsWide(AnsiToUtf16(path)); }

// The entries of a folder, files and folders alike, as code-page-936 names; false when it
// cannot be listed.
bool ListEntries(const std::string& folder, std::vector<std::string>* names, bool* hasFolders) {
  names->clear();
  *hasFolders = false;
  WIN32_FIND_DATAW entry;
  UniqueFind search(FindFirstFileW(WidePath(folder + "\\*").c_str(), &entry));
  if (!search) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) *hasFolders = true;
    names->push_back(Utf16ToAnsi(WideTextToBytes(entry.cFileName)));
  } while (FindNextFileW(search.get(), &entry));
  return true;
}

// True when the folder holds nothing but name's page files, which are listed into pages; false
// when it holds anything else (it is the user's) or cannot be listed.
bool HoldsOnlyPagesOf(const std::string& folder, const std::string& name, std::vector<std::string>* pages) {
  bool hasFolders = false;
  if (!ListEntries(folder, pages, &hasFolders) || hasFolders) return false;
  for (const std::string& entry : *pages) {
    if (!IsPageFileOf(entry, name)) return false;
  }
  return true;
}

std::string FolderName(const std::string& name, int number) {
  return name + (number > 1 ? " - " + std::to_string(number) : std::string());
}

bool NothingThere(const std::string& path) {
  if (GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

int GetImageDpi(int qualityIndex) {
  constexpr int kDpi[] = {72, 96, 100, 200, 300, 600, 1000};
  if (qualityIndex < 0 || qualityIndex >= static_cast<int>(sizeof kDpi / sizeof kDpi[0])) return 0;
  return kDpi[qualityIndex];
}

bool PagesCoverRange(int pages, const std::string& first, const std::string& last) {
  auto number = [](const std::string& text) {
    if (text.empty() || text.size() > 9) return -1;
    for (char c : text) {
      if (!IsAsciiDigit(c)) return -1;
    }
    return std::stoi(text);
  };
  int from = number(first), to = number(last);
  return from >= 1 && from <= to && to <= pages;
}

long long LeastRenderedPixels(double points, int dpi) {
  // The rasteriser takes ceil(side - 0.001) of a side worked out in floats; 0.01 covers their error
  // for every side a page can have.
  // Past a million pixels a side no format holds it: the bound keeps the products below in range.
  double pixels = std::ceil(points * dpi / 72.0 - 0.01);
  if (!(pixels > 0)) return 0;
  return static_cast<long long>(std::min(pixels, 1e9));
}

bool LongImageMayFit(const std::string& format, double width, double height, int dpi, int pages) {
  long long columns = LeastRenderedPixels(width, dpi), rows = LeastRenderedPixels(height, dpi) * pages;
  if (columns < 1 || rows < 1) return true;   // nothing known
  if (columns > INT_MAX || rows > INT_MAX) return false;
  return RowEncoderHolds(EncoderNumberForFormat(format), static_cast<int>(columns), static_cast<int>(rows));
}

// The first argument is quoted by the standard rules as a whole, so that a password with blanks,
// double quotes or commas reaches pdf.exe as typed; without a password it is the bare code.
std::string RasteriserArguments(const RasteriserRequest& request) {
  std::string first = request.accessCode;
  if (!request.password.empty()) first += "," + request.password;
  return QuoteArgument(first) + " \"" + request.pdfPath + "\" \"" + request.outputBase + "\" " + request.format +
         " " + std::to_string(request.dpi) + " " + request.first + " " + request.last;
}

bool IsPageFileOf(const std::string& fileName, const std::string& name) {
  std::string prefix = name + "_";
  if (name.empty() || fileName.compare(0, prefix.size(), prefix) != 0) return false;
  size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || dot < prefix.size() + 4) return false;
  for (size_t i = prefix.size(); i < dot; ++i) {
    if (!IsAsciiDigit(fileName[i])) return false;
  }
  std::string format = fileName.substr(dot + 1);
  return format == "jpg" || format == "png" || format == "bmp" || format == "tif";
}

WorkFolder::WorkFolder(const std::string& outputFolder) {
  CreateFolderPath(outputFolder);
  std::wstring folder = WidePath(outputFolder);
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring made = OwnedPendingName(folder);
    if (CreateDirectoryW(SystemPath(made).c_str(), nullptr)) {
      // The name below the folder is plain ASCII.
      std::wstring own = made.substr(made.rfind(L'\\') + 1);
      path_ = outputFolder + std::string(own.begin(), own.end());
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return;
  }
}

WorkFolder::~WorkFolder() {
  // A swap that could be neither finished nor undone keeps the earlier pages here for a later run.
  if (!path_.empty() && !HoldsPageSwap(path_)) DeleteFolderTree(path_);
}

std::string PlacePageFiles(const std::string& workFolder, const std::string& outputFolder, const std::string& name) {
  std::vector<std::string> entries, pages;
  bool hasFolders = false;
  if (!ListEntries(workFolder, &entries, &hasFolders)) return {};
  for (const std::string& entry : entries) {
    if (IsPageFileOf(entry, name)) pages.push_back(entry);
  }
  for (int number = 1; number <= kMaxFolderNumber; ++number) {
    PageSwapRecord swap{name, FolderName(name, number), {}, pages};
    std::string folder = outputFolder + swap.folderName;
    if (NothingThere(folder) || (IsDirectory(folder) == 1 && HoldsOnlyPagesOf(folder, name, &swap.earlier))) {
      return SwapPages(outputFolder, workFolder, swap) ? folder : std::string();
    }
  }
  return {};
}
