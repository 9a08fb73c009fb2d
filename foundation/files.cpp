#include "foundation/files.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <winternl.h>

#include <algorithm>

#include "foundation/handles.h"
#include "foundation/pending_file.h"

namespace {

constexpr int kPathUnits = 260;

std::string AppendBackslash(std::string folder) {
  if (!EndsWithBackslash(folder)) folder += '\\';
  return folder;
}

std::wstring WidePath(const std::string& path) { return AsWide(AnsiToUtf16(path)); }

int CsidlOfType(int type) {
  switch (type) {
    case 1: return CSIDL_PERSONAL;
    case 2: return CSIDL_FAVORITES;
    case 4: return CSIDL_FONTS;
    case 5: return CSIDL_STARTMENU;
    case 6: return CSIDL_PROGRAMS;
    case 7: return CSIDL_STARTUP;
    case 8: return CSIDL_APPDATA;
    case 9: return CSIDL_WINDOWS;
    case 10: return CSIDL_SYSTEM;
    case 12: return CSIDL_INTERNET_CACHE;
    case 13: return CSIDL_COMMON_APPDATA;
    default: return CSIDL_DESKTOPDIRECTORY;
  }
}

std::string WideFolderToAnsi(const wchar_t* path) {
  std::wstring folder(path);
  if (folder.empty()) return {};
  if (folder.back() != L'\\') folder += L'\\';
  return Utf16ToAnsi(WideTextToBytes(folder.c_str()));
}

bool IsDotEntry(const char* name) { return strcmp(name, ".") == 0 || strcmp(name, "..") == 0; }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The length of the root a full path starts with: "X:\" or "\\server\share\" (the whole text
// when nothing follows the share); 0 for anything else, "\\?\" and "\\.\" device forms included.
size_t RootLength(const std::wstring& path) {
  if (path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\') return 3;
  if (path.size() < 3 || path[0] != L'\\' || path[1] != L'\\' || path[2] == L'?' || path[2] == L'.') return 0;
  size_t server = path.find(L'\\', 2);
  if (server == std::wstring::npos || server == 2) return 0;
  size_t share = path.find(L'\\', server + 1);
  if (share == server + 1) return 0;
  return share == std::wstring::npos ? path.size() : share + 1;
}

// A tree may only be deleted below a drive root or a network share given as a full path:
// callers pass paths that come from lists and settings, and "", "folder", "C:\", "\\srv\share"
// or "C:\x\.." must never turn into a walk over the current folder, a whole drive or a share.
bool IsDeletableTree(const std::wstring& path) {
  if (RootLength(path) == 0) return false;
  wchar_t full[MAX_PATH * 4];
  DWORD length = GetFullPathNameW(path.c_str(), ARRAYSIZE(full), full, nullptr);
  if (length == 0 || length >= ARRAYSIZE(full)) return false;
  std::wstring normal(full, length);
  while (!normal.empty() && normal.back() == L'\\') normal.pop_back();
  size_t root = RootLength(normal);
  return root != 0 && normal.size() > root;
}

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

UniqueFile OpenEntry(HANDLE folder, const std::wstring& name, ACCESS_MASK access, DWORD share, ULONG disposition,
                     EntryKind kind, PSECURITY_DESCRIPTOR security = nullptr) {
  if (name.empty() || name.find(L'\\') != std::wstring::npos || name.size() > 32767) {
    SetLastError(ERROR_INVALID_NAME);
    return {};
  }
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.data());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, security);
  ULONG options = FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT;
  if (kind == EntryKind::kFile) options |= FILE_NON_DIRECTORY_FILE;
  if (kind == EntryKind::kFolder) options |= FILE_DIRECTORY_FILE;
  IO_STATUS_BLOCK status{};
  HANDLE opened = nullptr;
  NTSTATUS result = NtCreateFile(&opened, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL,
                                 share, disposition, options, nullptr, 0);
  if (result < 0) {
    SetLastError(RtlNtStatusToDosError(result));
    return {};
  }
  return UniqueFile(opened);
}

bool ClearReadOnly(HANDLE opened, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) return true;
  FILE_BASIC_INFO basic{};   // times left at 0: unchanged
  basic.FileAttributes = attributes & ~FILE_ATTRIBUTE_READONLY;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(opened, FileBasicInfo, &basic, sizeof(basic)) != FALSE;
}

struct ListedEntry {
  std::wstring name;
  DWORD attributes;
  ULONGLONG index;   // 0 where the file system gives none
};

// Everything in the open folder but "." and "..", listed whole before anything is deleted.
std::vector<ListedEntry> ListFolder(HANDLE folder) {
  std::vector<ListedEntry> entries;
  std::vector<LONGLONG> buffer(8192);   // 64 KB, aligned for the records
  DWORD size = static_cast<DWORD>(buffer.size() * sizeof(LONGLONG));
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(folder, kind, buffer.data(), size)) {
    kind = FileIdBothDirectoryInfo;
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    for (DWORD at = 0;;) {
      const auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + at);
      std::wstring name(record->FileName, record->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        entries.push_back({name, record->FileAttributes, static_cast<ULONGLONG>(record->FileId.QuadPart)});
      }
      if (record->NextEntryOffset == 0) break;
      at += record->NextEntryOffset;
    }
  }
  return entries;
}

void DeleteEntries(HANDLE folder, const std::wstring& path, const FolderTreeHook& hook);

// Deletes what the listing found under that name, now open as child; false when it stays. An
// entry that is no longer the one listed (another file system number: something was put in its
// place) is left as it is.
bool DeleteEntry(HANDLE child, const ListedEntry& listed, const std::wstring& path, const FolderTreeHook& hook) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(child, &info)) return false;
  ULONGLONG index = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  if (listed.index != 0 && index != 0 && listed.index != index) return false;
  // The link itself, opened as such: it goes, what it leads to stays.
  if (IsLink(info.dwFileAttributes)) return DeleteThroughHandle(child);
  // Listed as a link but opened as what it leads to (a link of the host's file system under
  // Wine): deleting through this handle would delete the target.
  if (IsLink(listed.attributes)) return false;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    if (!(listed.attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    DeleteEntries(child, path, hook);
  }
  return ClearReadOnly(child, info.dwFileAttributes) && DeleteThroughHandle(child);
}

// path: the open folder's path, for the hook only; nothing here is opened by path. A failure on
// one entry does not stop the walk.
void DeleteEntries(HANDLE folder, const std::wstring& path, const FolderTreeHook& hook) {
  for (const ListedEntry& entry : ListFolder(folder)) {
    bool subFolder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    std::wstring childPath = path + L"\\" + entry.name;
    if (subFolder && hook) hook(Utf16ToAnsi(WideTextToBytes(childPath.c_str())));
    ACCESS_MASK access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | (subFolder ? FILE_LIST_DIRECTORY : 0);
    UniqueFile child = OpenInFolder(folder, entry.name, access, kShareAll, EntryKind::kAny);
    if (child) DeleteEntry(child.get(), entry, childPath, hook);
  }
}

int CompareTexts(const std::string& a, const std::string& b) {
  // Byte order equals code-page-936 character order here: equal prefixes leave both texts at a
  // character boundary, and a lead byte sorts after every single-byte character below it.
  return a.compare(b);
}

std::vector<std::string> SplitPatterns(const std::string& patterns) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t bar = patterns.find('|', start);
    parts.push_back(patterns.substr(start, bar - start));
    if (bar == std::string::npos) return parts;
    start = bar + 1;
  }
}

}  // namespace

std::string GetFileName(const std::string& path, bool keepExtension) {
  std::string name = PathFindFileNameA(path.c_str());
  if (EndsWithBackslash(name)) return {};
  if (keepExtension) return name;
  const char* extension = PathFindExtensionA(name.c_str());
  return name.substr(0, static_cast<size_t>(extension - name.c_str()));
}

std::string GetFileExtension(const std::string& path) { return PathFindExtensionA(path.c_str()); }

std::string GetDirectoryPart(const std::string& path) {
  if (IsDirectory(path) == 1) return path;
  size_t slash = FindLastBackslash(path);
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int IsDirectory(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int DirectoryExists(const ByteArray& utf16Path) {
  std::wstring path = AsWide(CutAtWideNul(utf16Path, true));
  return PathIsDirectoryW(path.c_str()) == FILE_ATTRIBUTE_DIRECTORY ? 1 : 0;
}

int FileExists(const std::string& path) {
  std::wstring wide = WidePath(path);
  if (wide.empty()) return 0;
  WIN32_FIND_DATAW found;
  UniqueFind search(FindFirstFileW(wide.c_str(), &found));
  if (!search) return 0;
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
}

std::string MakeUniquePdfName(const std::string& pdfPath) {
  std::string stem = GetDirectoryPart(pdfPath) + GetFileName(pdfPath, false) + " - ";
  for (int n = 2;; ++n) {
    std::string candidate = stem + std::to_string(n) + ".pdf";
    if (FileExists(candidate) == 0) return candidate;
  }
}

bool ReadFileBytes(const std::string& path, ByteArray* bytes) {
  bytes->clear();
  UniqueFile file(CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart >= (LONGLONG{1} << 30)) return false;
  bytes->resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes->size()) {
    DWORD read = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(bytes->size() - done, 1u << 24));
    if (!ReadFile(file.get(), bytes->data() + done, want, &read, nullptr) || read == 0) {
      bytes->clear();
      return false;
    }
    done += read;
  }
  return true;
}

std::string GetSpecialFolderPath(int type, std::optional<int> csidl) {
  wchar_t buffer[kPathUnits] = {};
  if (!csidl && type == 11) {
    if (GetTempPathW(kPathUnits, buffer) == 0) return {};
    return Utf16ToAnsi(WideTextToBytes(buffer));
  }
  int folder = csidl ? *csidl : CsidlOfType(type);
  if (!SHGetSpecialFolderPathW(nullptr, buffer, folder, FALSE)) return {};
  return WideFolderToAnsi(buffer);
}

std::wstring OwnProgramWidePath() {
  // Grown until the name fits: a program in a folder deeper than MAX_PATH still finds itself.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    std::wstring path(size, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
    if (length == 0) return {};
    if (length < size) return path.substr(0, length);
  }
  return {};
}

std::string OwnProgramPath() {
  std::wstring path = OwnProgramWidePath();
  return path.empty() ? std::string() : Utf16ToAnsi(WideTextToBytes(path.c_str()));
}

bool WriteWholeFile(const wchar_t* path, const void* data, size_t size) {
  UniqueFile file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  bool whole = WriteAllTo(file.get(), data, size);
  file.reset();
  if (!whole) DeleteFileW(path);
  return whole;
}

bool WriteAllTo(HANDLE file, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // In pieces: one WriteFile of hundreds of megabytes can fail where smaller ones do not.
  for (size_t at = 0; at < size;) {
    auto piece = static_cast<DWORD>(std::min<size_t>(size - at, 1 << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes + at, piece, &written, nullptr) || written != piece) return false;
    at += piece;
  }
  return true;
}

std::string GetTempFolder() { return GetSpecialFolderPath(11); }

int DeleteFolderTree(const std::string& folder) { return DeleteFolderTree(folder, nullptr); }

int DeleteFolderTree(const std::string& folder, const FolderTreeHook& beforeOpeningSubFolder) {
  std::wstring path = WidePath(folder);
  if (!IsDeletableTree(path)) return 0;
  while (path.back() == L'\\') path.pop_back();
  UniqueFile top(CreateFileW(SystemPath(path).c_str(),
                             DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!top || !GetFileInformationByHandle(top.get(), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return 0;
  }
  if (IsLink(info.dwFileAttributes)) return DeleteThroughHandle(top.get()) ? 1 : 0;
  // The folder's own directory entry tells whether it is a link where the handle does not (a link
  // of the host's file system under Wine opens as its target): such a link is left alone.
  WIN32_FIND_DATAW entry;
  UniqueFind self(FindFirstFileW(SystemPath(path).c_str(), &entry));
  if (!self || IsLink(entry.dwFileAttributes)) return 0;
  self.reset();
  DeleteEntries(top.get(), path, beforeOpeningSubFolder);
  return ClearReadOnly(top.get(), info.dwFileAttributes) && DeleteThroughHandle(top.get()) ? 1 : 0;
}

int CreateFolderPath(const std::string& folder) {
  ByteArray utf16 = AnsiToUtf16(folder);
  if (utf16.size() < 8) return 0;
  std::wstring source = AsWide(utf16);
  std::wstring copied;
  bool seenFirstSlash = false;
  for (wchar_t unit : source) {
    if (unit == L'/') unit = L'\\';
    if (unit == L'\\') {
      if (seenFirstSlash) CreateDirectoryW(copied.c_str(), nullptr);
      seenFirstSlash = true;
    }
    copied += unit;
  }
  CreateDirectoryW(copied.c_str(), nullptr);
  return DirectoryExists(WideTextToBytes(copied.c_str()));
}

bool WriteWholeFile(const std::string& path, const ByteArray& bytes) {
  std::wstring wide = WidePath(path);
  return !wide.empty() && WriteWholeFile(wide.c_str(), bytes.data(), bytes.size());
}

int FindFiles(const std::string& folder, const std::string& patterns, TextArray* list, bool fullPaths,
              bool sort, bool recurse) {
  TextArray local;
  TextArray& out = list ? *list : local;
  if (!recurse) out.clear();
  std::string base = AppendBackslash(folder);

  for (const std::string& pattern : SplitPatterns(patterns)) {
    WIN32_FIND_DATAA entry;
    UniqueFind search(FindFirstFileA((base + pattern).c_str(), &entry));
    if (!search) continue;
    do {
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      out.push_back(fullPaths ? base + entry.cFileName : std::string(entry.cFileName));
      PumpMessages();
    } while (FindNextFileA(search.get(), &entry));
  }
  if (sort) SortTextArray(out);

  if (recurse) {
    WIN32_FIND_DATAA entry;
    UniqueFind search(FindFirstFileA((base + "*.*").c_str(), &entry));
    if (search) {
      do {
        // Links are not followed: a junction back up the tree would make the scan endless.
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsLink(entry.dwFileAttributes) ||
            IsDotEntry(entry.cFileName)) {
          continue;
        }
        FindFiles(base + entry.cFileName, patterns, &out, fullPaths, sort, recurse);
        PumpMessages();
      } while (FindNextFileA(search.get(), &entry));
    }
  }
  return static_cast<int>(out.size());
}

UniqueFile OpenInFolder(HANDLE folder, const std::wstring& name, ACCESS_MASK access, DWORD share, EntryKind kind) {
  return OpenEntry(folder, name, access, share, FILE_OPEN, kind);
}

UniqueFile CreateInFolder(HANDLE folder, const std::wstring& name, ACCESS_MASK access, DWORD share, EntryKind kind,
                          PSECURITY_DESCRIPTOR security) {
  return OpenEntry(folder, name, access, share, FILE_CREATE, kind, security);
}

void DeleteFolderContents(HANDLE folder) { DeleteEntries(folder, std::wstring(), nullptr); }

bool DeleteThroughHandle(HANDLE opened) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(opened, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

bool DeleteOpenedEntry(HANDLE opened) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(opened, &info)) return false;
  if (IsLink(info.dwFileAttributes)) return DeleteThroughHandle(opened);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) DeleteEntries(opened, std::wstring(), nullptr);
  return ClearReadOnly(opened, info.dwFileAttributes) && DeleteThroughHandle(opened);
}

bool IsFolderEmpty(HANDLE folder) {
  std::vector<LONGLONG> buffer(512);   // aligned for the records
  DWORD size = static_cast<DWORD>(buffer.size() * sizeof(LONGLONG));
  if (!GetFileInformationByHandleEx(folder, FileIdBothDirectoryRestartInfo, buffer.data(), size)) {
    return GetLastError() == ERROR_NO_MORE_FILES;
  }
  return ListFolder(folder).empty();
}

ULONGLONG FileIndexOf(HANDLE opened) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(opened, &info)) return 0;
  return (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The quit belongs to the loop that called us; leave it for that loop to see.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void SortTextArray(TextArray& array, bool descending, bool caseSensitive) {
  auto compare = [caseSensitive](const std::string& a, const std::string& b) {
    return caseSensitive ? CompareTexts(a, b) : CompareTexts(UpperAscii936(a), UpperAscii936(b));
  };
  TextArray work = std::move(array);
  array.clear();
  // Binary insertion; positions below are 1-based like the element numbers of the algorithm.
  auto at = [&array](size_t position) -> const std::string& { return array[position - 1]; };
  auto insertAt = [&array](size_t position, std::string value) {
    array.insert(array.begin() + static_cast<ptrdiff_t>(position - 1), std::move(value));
  };
  for (std::string& element : work) {
    size_t n = array.size();
    if (n == 0 || compare(element, at(n)) >= 0) {
      array.push_back(std::move(element));
    } else if (compare(element, at(1)) <= 0) {
      insertAt(1, std::move(element));
    } else {
      size_t lo = 1, hi = n, mid = (lo + hi) / 2;
      while (hi - lo > 1) {
        int order = compare(element, at(mid));
        if (order == 0) break;
        if (order < 0) {
          hi = mid;
        } else {
          lo = mid;
        }
        mid = (lo + hi) / 2;
      }
      size_t position = compare(element, at(mid)) > 0 ? mid + 1 : mid;
      insertAt(position, std::move(element));
    }
  }
  if (descending) ReverseArray(array);
}
