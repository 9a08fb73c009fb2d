// Paths, files and folders. Paths are code-page-936 texts; each call that touches the file
// system converts the path to UTF-16 and calls the wide system function (FindFiles excepted).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/text.h"

using TextArray = std::vector<std::string>;

std::string GetFileName(const std::string& path, bool keepExtension);
std::string GetFileExtension(const std::string& path);
std::string GetDirectoryPart(const std::string& path);
int IsDirectory(const std::string& path);
int DirectoryExists(const ByteArray& utf16Path);
int FileExists(const std::string& path);
std::string MakeUniquePdfName(const std::string& pdfPath);
// The whole file; false, with bytes emptied, when it cannot be read or is 1 GB or larger (more
// than a 32-bit process can be sure to hold).
bool ReadFileBytes(const std::string& path, ByteArray* bytes);

std::string GetSpecialFolderPath(int type, std::optional<int> csidl = std::nullopt);
std::string GetTempFolder();
std::string OwnProgramPath();   // this program's file; "" when it cannot be read
// Creates or replaces the file with the bytes; false, with no file left, when any part was not
// written.
bool WriteWholeFile(const wchar_t* path, const void* data, size_t size);
bool WriteWholeFile(const std::string& path, const ByteArray& bytes);

int DeleteFolderTree(const std::string& folder);
int CreateFolderPath(const std::string& folder);
int FindFiles(const std::string& folder, const std::string& patterns, TextArray* list = nullptr,
              bool fullPaths = false, bool sort = false, bool recurse = false);

void PumpMessages();

void SortTextArray(TextArray& array, bool descending = false, bool caseSensitive = true);

template <typename T>
void ReverseArray(std::vector<T>& array) {
  size_t n = array.size();
  for (size_t i = 0; i < (n + 1) / 2; ++i) std::swap(array[i], array[n - 1 - i]);
}
