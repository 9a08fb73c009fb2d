#include "foundation/held_tree.h"

#include <winternl.h>

#include <cstddef>
#include <vector>

#include "foundation/final_path.h"
#include "foundation/pending_file.h"
#include "foundation/text.h"

namespace {

// Folders on the way are held as the root is: listing allowed to others, renaming and deleting
// not (sharing counts only for a handle with some data access, hence FILE_LIST_DIRECTORY).
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ACCESS_MASK kMakeFolderAccess = kFolderAccess | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
constexpr DWORD kHoldShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring WithoutClosingBackslashes(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() &&
         CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
             CSTR_EQUAL;
}

bool StartsWithText(const std::wstring& text, const std::wstring& start) {
  return text.size() >= start.size() && SameText(text.substr(0, start.size()), start);
}

// A name the file system would take as written: Win32 path parsing drops closing dots and
// spaces, which a name opened inside a folder keeps, so such a name could name another entry.
bool IsPlainName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L".." || name.back() == L'.' || name.back() == L' ') return false;
  for (wchar_t unit : name) {
    if (unit < 0x20 || wcschr(L"/:*?\"<>|", unit)) return false;
  }
  return true;
}

// The names of a relative path; empty when any part is not a plain name.
std::vector<std::wstring> SplitRelative(const std::wstring& relative) {
  std::wstring text = relative;
  if (!text.empty() && text.back() == L'\\') text.pop_back();
  std::vector<std::wstring> names;
  if (text.empty()) return names;
  for (size_t start = 0;;) {
    size_t end = text.find(L'\\', start);
    std::wstring name = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (!IsPlainName(name)) return {};
    names.push_back(name);
    if (end == std::wstring::npos) return names;
    start = end + 1;
  }
}

// The "\\?\" form a final path takes for a full path.
std::wstring FinalForm(const std::wstring& fullPath) {
  if (fullPath.compare(0, 4, L"\\\\?\\") == 0) return fullPath;
  if (fullPath.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + fullPath.substr(2);
  return L"\\\\?\\" + fullPath;
}

// The path with every short (8.3) name in its long form, as a final path gives it.
std::wstring LongPathOf(const std::wstring& fullPath) {
  std::wstring system = SystemPath(fullPath);
  DWORD length = GetLongPathNameW(system.c_str(), nullptr, 0);
  if (length == 0) return fullPath;
  std::wstring longPath(length, L'\0');
  length = GetLongPathNameW(system.c_str(), longPath.data(), length);
  if (length == 0 || length >= longPath.size()) return fullPath;
  longPath.resize(length);
  longPath = WithoutClosingBackslashes(longPath);
  if (system == fullPath) return longPath;
  // Asked in the long form SystemPath gives: the answer comes in that form too.
  if (longPath.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + longPath.substr(8);
  if (longPath.compare(0, 4, L"\\\\?\\") == 0) return longPath.substr(4);
  return fullPath;
}

// A full folder path below a drive root or a share, as normalising leaves it.
bool IsFullFolderPath(const std::wstring& path) {
  bool drive = path.size() > 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
  bool share = path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' && path[2] != L'.';
  if (!drive && !share) return false;
  if (share) {
    size_t server = path.find(L'\\', 2);
    if (server == std::wstring::npos || server == 2) return false;
    size_t folder = path.find(L'\\', server + 1);
    if (folder == std::wstring::npos || folder == server + 1 || folder + 1 >= path.size()) return false;
  }
  // Normalising changes nothing: no "." or ".." part, no doubled "\", no closing dots.
  DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return false;
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  if (length == 0 || length >= full.size()) return false;
  full.resize(length);
  return full == path;
}

// The opened entry is itself (no link the system opened as itself) and lies where expected: the
// final path of a link that the system followed (a link of the host's file system under Wine)
// is its target's.
bool IsInPlace(HANDLE opened, const std::wstring& expectedFinal, bool folder) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(opened, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return false;
  }
  if (folder && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  return SameText(FinalPathOf(opened), expectedFinal);
}

bool IsLinkItself(HANDLE opened) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(opened, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

UniqueFile Refused() {
  SetLastError(ERROR_CANT_ACCESS_FILE);
  return {};
}

bool Failed(DWORD error) {
  SetLastError(error);
  return false;
}

}  // namespace

// The folders from the root to the entry's parent, each held until the walk goes.
struct HeldTree::Walk {
  std::vector<UniqueFile> folders;
  HANDLE parent = INVALID_HANDLE_VALUE;
  std::wstring parentFinal;
  std::wstring name;
};

bool HeldTree::Hold(const std::wstring& fullFolder) {
  Release();
  std::wstring path = WithoutClosingBackslashes(fullFolder);
  if (!IsFullFolderPath(path)) return Failed(ERROR_BAD_PATHNAME);
  std::wstring longPath = LongPathOf(path);
  UniqueFile opened(CreateFileW(SystemPath(path).c_str(), kFolderAccess, kHoldShare, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!opened) return false;
  if (!IsInPlace(opened.get(), FinalForm(longPath), true)) return Failed(ERROR_CANT_ACCESS_FILE);
  root_ = std::move(opened);
  path_ = path;
  longPath_ = longPath;
  final_ = FinalPathOf(root_.get());
  return true;
}

bool HeldTree::Hold(const std::string& fullFolder) { return Hold(std::wstring(AsWide(AnsiToUtf16(fullFolder)))); }

void HeldTree::Release() {
  root_.reset();
  path_.clear();
  longPath_.clear();
  final_.clear();
}

std::wstring HeldTree::RelativePathOf(const std::wstring& fullPath) const {
  if (!held()) return {};
  for (const std::wstring* root : {&path_, &longPath_}) {
    std::wstring start = *root + L"\\";
    if (StartsWithText(fullPath, start) && fullPath.size() > start.size()) return fullPath.substr(start.size());
  }
  return {};
}

std::wstring HeldTree::RelativePathOf(const std::string& fullPath) const {
  return RelativePathOf(std::wstring(AsWide(AnsiToUtf16(fullPath))));
}

bool HeldTree::WalkTo(const std::wstring& relative, bool makeMissing, Walk* walk) const {
  if (!held()) return Failed(ERROR_INVALID_HANDLE);
  std::vector<std::wstring> names = SplitRelative(relative);
  if (names.empty()) return Failed(ERROR_INVALID_NAME);
  walk->parent = root_.get();
  walk->parentFinal = final_;
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    ACCESS_MASK access = makeMissing ? kMakeFolderAccess : kFolderAccess;
    UniqueFile folder = OpenInFolder(walk->parent, names[i], access, kHoldShare, EntryKind::kFolder);
    if (!folder && makeMissing && GetLastError() == ERROR_FILE_NOT_FOUND) {
      folder = CreateInFolder(walk->parent, names[i], access, kHoldShare, EntryKind::kFolder);
      // Made by someone else a moment ago: it is checked as any other.
      if (!folder && GetLastError() == ERROR_FILE_EXISTS) {
        folder = OpenInFolder(walk->parent, names[i], access, kHoldShare, EntryKind::kFolder);
      }
    }
    if (!folder) return false;
    if (!IsInPlace(folder.get(), walk->parentFinal + L"\\" + names[i], true)) return Failed(ERROR_CANT_ACCESS_FILE);
    walk->parentFinal = FinalPathOf(folder.get());
    walk->parent = folder.get();
    walk->folders.push_back(std::move(folder));
  }
  walk->name = names.back();
  return true;
}

UniqueFile HeldTree::Open(const std::wstring& relative, ACCESS_MASK access, DWORD share, EntryKind kind) const {
  Walk walk;
  if (!WalkTo(relative, false, &walk)) return {};
  UniqueFile entry = OpenInFolder(walk.parent, walk.name, access | FILE_READ_ATTRIBUTES, share, kind);
  if (!entry) return {};
  if (!IsInPlace(entry.get(), walk.parentFinal + L"\\" + walk.name, false)) return Refused();
  return entry;
}

UniqueFile HeldTree::Create(const std::wstring& relative, ACCESS_MASK access, DWORD share, EntryKind kind,
                            PSECURITY_DESCRIPTOR security) const {
  Walk walk;
  if (!WalkTo(relative, true, &walk)) return {};
  // Made new inside a held folder: nothing can stand in its place.
  return CreateInFolder(walk.parent, walk.name, access, share, kind, security);
}

UniqueFile HeldTree::MakeFolders(const std::wstring& relative) const {
  Walk walk;
  if (!WalkTo(relative, true, &walk)) return {};
  UniqueFile folder = OpenInFolder(walk.parent, walk.name, kMakeFolderAccess, kHoldShare, EntryKind::kFolder);
  if (!folder && GetLastError() == ERROR_FILE_NOT_FOUND) {
    folder = CreateInFolder(walk.parent, walk.name, kMakeFolderAccess, kHoldShare, EntryKind::kFolder);
    if (folder) return folder;
    if (GetLastError() == ERROR_FILE_EXISTS) {
      folder = OpenInFolder(walk.parent, walk.name, kMakeFolderAccess, kHoldShare, EntryKind::kFolder);
    }
  }
  if (!folder) return {};
  if (!IsInPlace(folder.get(), walk.parentFinal + L"\\" + walk.name, true)) return Refused();
  return folder;
}

bool HeldTree::MoveInto(HANDLE opened, const std::wstring& relative, bool replace) const {
  Walk walk;
  if (!WalkTo(relative, true, &walk)) return false;
  size_t nameBytes = walk.name.size() * sizeof(wchar_t);
  // The system's rename record ends in its name; FILE_RENAME_INFO is the same record.
  std::vector<unsigned char> block(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
  rename->ReplaceIfExists = replace ? TRUE : FALSE;
  rename->RootDirectory = walk.parent;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  memcpy(rename->FileName, walk.name.data(), nameBytes);
  // Straight to the system: the Win32 call turns a bare name into a full path below the current
  // folder, which would ignore the folder handle.
  IO_STATUS_BLOCK status{};
  NTSTATUS result = NtSetInformationFile(opened, &status, block.data(), static_cast<ULONG>(block.size()),
                                         FileRenameInformation);
  if (result < 0) return Failed(RtlNtStatusToDosError(result));
  return true;
}

bool HeldTree::Delete(const std::wstring& relative, EntryKind kind) const {
  Walk walk;
  if (!WalkTo(relative, false, &walk)) return false;
  ACCESS_MASK access = DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
  UniqueFile entry = OpenInFolder(walk.parent, walk.name, access, kShareAll, kind);
  if (!entry) return false;
  if (IsLinkItself(entry.get())) return DeleteThroughHandle(entry.get());
  if (!IsInPlace(entry.get(), walk.parentFinal + L"\\" + walk.name, false)) return Failed(ERROR_CANT_ACCESS_FILE);
  return DeleteOpenedEntry(entry.get());
}

bool HeldTree::DeleteIfEmpty(const std::wstring& relative) const {
  Walk walk;
  if (!WalkTo(relative, false, &walk)) return false;
  UniqueFile folder = OpenInFolder(walk.parent, walk.name, DELETE | kFolderAccess, kHoldShare, EntryKind::kFolder);
  if (!folder) return false;
  if (!IsInPlace(folder.get(), walk.parentFinal + L"\\" + walk.name, true)) return Failed(ERROR_CANT_ACCESS_FILE);
  if (!IsFolderEmpty(folder.get())) return Failed(ERROR_DIR_NOT_EMPTY);
  return DeleteThroughHandle(folder.get());
}
