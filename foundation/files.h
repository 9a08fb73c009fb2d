// Paths, files and folders. Paths are code-page-936 texts; each call that touches the file
// system converts the path to UTF-16 and calls the wide system function (FindFiles excepted).
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/handles.h"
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
std::wstring OwnProgramWidePath();   // the same in UTF-16, every character kept
// Creates or replaces the file with the bytes; false, with no file left, when any part was not
// written.
bool WriteWholeFile(const wchar_t* path, const void* data, size_t size);
bool WriteWholeFile(const std::string& path, const ByteArray& bytes);
// Writes all the bytes at the handle's position; false when any part was not written.
bool WriteAllTo(HANDLE file, const void* data, size_t size);

// A folder below a drive root ("X:\...") or below a network share ("\\server\share\..."), and
// everything in it; a link in its place, or inside it, is removed itself and never followed. The
// tree is walked through handles: each entry is opened inside its open parent folder, the entry
// itself where it is a link, and deleted through that handle, so a folder swapped for a link
// after it was listed is never entered.
int DeleteFolderTree(const std::string& folder);
// As above, with a call just before each sub-folder the walk found is opened (its full path).
using FolderTreeHook = std::function<void(const std::string& subFolder)>;
int DeleteFolderTree(const std::string& folder, const FolderTreeHook& beforeOpeningSubFolder);
int CreateFolderPath(const std::string& folder);
int FindFiles(const std::string& folder, const std::string& patterns, TextArray* list = nullptr,
              bool fullPaths = false, bool sort = false, bool recurse = false);

// Entries inside an open folder, named without any "\": opened, or made new, through the folder's
// handle and never through a link in the entry's place (a link is opened as itself). Each sets
// the last error on failure.
enum class EntryKind { kFile, kFolder, kAny };
UniqueFile OpenInFolder(HANDLE folder, const std::wstring& name, ACCESS_MASK access, DWORD share, EntryKind kind);
// security, when given, is the new entry's own (its access list from the first moment).
UniqueFile CreateInFolder(HANDLE folder, const std::wstring& name, ACCESS_MASK access, DWORD share, EntryKind kind,
                          PSECURITY_DESCRIPTOR security = nullptr);
// Deletes everything inside an open folder (opened with FILE_LIST_DIRECTORY) as DeleteFolderTree
// does; the folder itself stays.
void DeleteFolderContents(HANDLE folder);
// Deletes an open file or empty folder through the handle (opened with DELETE access); it goes
// when the last handle to it closes.
bool DeleteThroughHandle(HANDLE opened);
// Deletes an open entry (opened as itself, with DELETE, FILE_LIST_DIRECTORY and both attribute
// accesses): a link itself, a file (read-only or not), or a folder with everything in it as
// DeleteFolderContents does; false when it stays.
bool DeleteOpenedEntry(HANDLE opened);
// True when the open folder (opened with FILE_LIST_DIRECTORY) holds nothing but "." and "..".
bool IsFolderEmpty(HANDLE folder);
// The file system's number of an open file or folder on its volume.
ULONGLONG FileIndexOf(HANDLE opened);

void PumpMessages();

void SortTextArray(TextArray& array, bool descending = false, bool caseSensitive = true);

template <typename T>
void ReverseArray(std::vector<T>& array) {
  size_t n = array.size();
  for (size_t i = 0; i < (n + 1) / 2; ++i) std::swap(array[i], array[n - 1 - i]);
}
