#include "converter/pdf_run_plan.h"

#include <windows.h>

#include <vector>

#include "foundation/files.h"
#include "foundation/handles.h"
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

// The folder for the candidate path when it holds nothing but name's page files, which are then
// removed; false when it holds anything else (it is the user's) or a page file would not go.
bool ClearOwnPageFolder(const std::string& folder, const std::string& name) {
  std::vector<std::string> entries;
  bool hasFolders = false;
  if (!ListEntries(folder, &entries, &hasFolders) || hasFolders) return false;
  for (const std::string& entry : entries) {
    if (!IsPageFileOf(entry, name)) return false;
  }
  for (const std::string& entry : entries) {
    if (!DeleteFileW(WidePath(folder + "\\" + entry).c_str())) return false;
  }
  return true;
}

std::string Candidate(const std::string& outputFolder, const std::string& name, int number) {
  return outputFolder + name + (number > 1 ? " - " + std::to_string(number) : std::string());
}

bool NothingThere(const std::string& path) {
  if (GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Makes the folder only when it did not exist: CreateDirectory refuses an existing one.
bool MakeNewFolder(const std::string& path) {
  CreateFolderPath(GetDirectoryPart(path));
  return CreateDirectoryW(WidePath(path).c_str(), nullptr) != 0;
}

}  // namespace

int GetImageDpi(int qualityIndex) {
  constexpr int kDpi[] = {72, 96, 100, 200, 300, 600, 1000};
  if (qualityIndex < 0 || qualityIndex >= static_cast<int>(sizeof kDpi / sizeof kDpi[0])) return 0;
  return kDpi[qualityIndex];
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

std::string OpenPageFolder(const std::string& outputFolder, const std::string& name) {
  for (int number = 1; number <= kMaxFolderNumber; ++number) {
    std::string folder = Candidate(outputFolder, name, number);
    if (NothingThere(folder)) return MakeNewFolder(folder) ? folder : std::string();
    if (IsDirectory(folder) == 1 && ClearOwnPageFolder(folder, name)) return folder;
  }
  return {};
}

std::string NewWorkFolder(const std::string& outputFolder, const std::string& name) {
  for (int number = 1; number <= kMaxFolderNumber; ++number) {
    std::string folder = Candidate(outputFolder, name, number);
    if (NothingThere(folder)) return MakeNewFolder(folder) ? folder : std::string();
  }
  return {};
}
