/*
 * Turns raw entry names into relative backslash paths that are checked to stay below the output
 * folder. It builds their full paths and tests whether they fit the file system and the host's
 * path limit under Wine. It also selects entries by wildcard patterns. SplitComponents and Join
 * underlie both the path and the pattern code.
 */
#include "standins/sevenzip/entry_paths.h"

#include <windows.h>
#include <wctype.h>

#include <cstdint>
#include <cstring>

#include "foundation/archive_names.h"
#include "foundation/pending_file.h"

namespace {

// Both separators split, and empty parts are kept: "a//b/" gives "a", "", "b", "". The result
// always has at least one part.
std::vector<std::wstring> SplitComponents(const std::wstring& path) {
  std::vector<std::wstring> parts;
  std::wstring part;
  for (wchar_t c : path) {
    if (c == L'\\' || c == L'/') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

std::wstring Join(const std::vector<std::wstring>& parts, size_t count) {
  std::wstring path;
  for (size_t i = 0; i < count; ++i) {
    if (i) path += L'\\';
    path += parts[i];
  }
  return path;
}

// On "*", every rest of t is tried, including the empty one; a run of stars counts as one. "?"
// needs one character, and letters compare without case. For example, "*.txt" against "a.txt"
// fails on rest "a.txt" and succeeds on ".txt".
bool MatchFrom(const wchar_t* p, const wchar_t* t) {
  for (; *p; ++p, ++t) {
    if (*p == L'*') {
      while (p[1] == L'*') ++p;
      for (const wchar_t* rest = t;; ++rest) {
        if (MatchFrom(p + 1, rest)) return true;
        if (!*rest) return false;
      }
    }
    if (!*t) return false;
    if (*p != L'?' && towlower(*p) != towlower(*t)) return false;
  }
  return *t == L'\0';
}

bool MatchesOne(const IncludePattern& pattern, const std::vector<std::wstring>& parts) {
  if (pattern.text.find_first_of(L"\\/") != std::wstring::npos) {
    std::wstring normal = pattern.text;
    for (wchar_t& c : normal) if (c == L'/') c = L'\\';
    // Each leading prefix is tried: for "a\b\c.txt", first "a", then "a\b", then the whole path.
    for (size_t n = 1; n <= parts.size(); ++n) {
      if (WildcardMatch(normal, Join(parts, n))) return true;
    }
    return false;
  }
  // parts is never empty, since SplitComponents always yields one part.
  if (!pattern.recursive) return WildcardMatch(pattern.text, parts[0]);
  for (const std::wstring& part : parts) {
    if (WildcardMatch(pattern.text, part)) return true;
  }
  return false;
}

}  // namespace

std::wstring DecodeEntryName(const std::string& raw, bool utf8) {
  if (raw.empty()) return {};
  UINT codePage = utf8 ? CP_UTF8 : 936;
  // The first call only sizes the result. Invalid bytes make the call fail, and the empty name it
  // then gives is treated by the caller as unreadable.
  int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, raw.data(), static_cast<int>(raw.size()),
                              nullptr, 0);
  if (n <= 0) return {};
  std::wstring name(n, L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, raw.data(), static_cast<int>(raw.size()), &name[0], n);
  return name;
}

bool IsFolderEntryName(const std::wstring& name) {
  return !name.empty() && (name.back() == L'/' || name.back() == L'\\');
}

bool MakeSafeRelativePath(const std::wstring& name, std::wstring* relative) {
  if (name.empty() || name[0] == L'\\' || name[0] == L'/' || !HasOnlyPlainNameParts(name)) return false;
  std::vector<std::wstring> kept;
  for (const std::wstring& part : SplitComponents(name)) {
    // Empty parts from doubled or trailing separators are dropped, so "a//b/" becomes "a\b".
    if (!part.empty()) kept.push_back(part);
  }
  if (kept.empty()) return false;
  *relative = Join(kept, kept.size());
  return true;
}

std::wstring LastPathComponent(const std::wstring& relative) {
  size_t slash = relative.find_last_of(L'\\');
  return slash == std::wstring::npos ? relative : relative.substr(slash + 1);
}

std::vector<std::wstring> PathComponents(const std::wstring& relative) { return SplitComponents(relative); }

size_t HostPathRoom(const std::wstring& fullFolder) {
  constexpr size_t kHostLongestPath = 4095;
  using UnixFileName = char*(CDECL*)(const wchar_t*);
  // The export is looked up at run time; without it the limit does not apply and the room is
  // SIZE_MAX.
  auto unixName = reinterpret_cast<UnixFileName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return SIZE_MAX;
  char* name = unixName(SystemPath(fullFolder).c_str());
  // A failed lookup gives no room, so every path then fails the host test in FitsFileSystem.
  if (!name) return 0;
  size_t used = strlen(name);
  HeapFree(GetProcessHeap(), 0, name);
  // A folder of 100 bytes leaves 3995.
  return used < kHostLongestPath ? kHostLongestPath - used : 0;
}

bool FitsFileSystem(const std::wstring& fullPath, const std::wstring& relative, size_t hostRoom) {
  constexpr size_t kLongestPart = 255, kLongestPath = 32767;
  // A pending folder and a pending file name below the entry's folder, each with its "\".
  constexpr size_t kPendingRoom = 2 * 16;
  for (const std::wstring& part : SplitComponents(relative)) {
    if (part.size() > kLongestPart) return false;
  }
  if (SystemPath(fullPath).size() + kPendingRoom > kLongestPath) return false;
  if (hostRoom == SIZE_MAX) return true;
  // The host limit counts UTF-8 bytes. A relative path of 10 bytes needs 10 + 1 + 32 = 43 bytes of
  // room.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, relative.data(), static_cast<int>(relative.size()), nullptr, 0,
                                  nullptr, nullptr);
  return bytes > 0 && static_cast<size_t>(bytes) + 1 + kPendingRoom <= hostRoom;
}

std::wstring FullPath(const std::wstring& path) {
  const wchar_t* text = path.empty() ? L"." : path.c_str();
  DWORD size = GetFullPathNameW(text, 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  DWORD n = GetFullPathNameW(text, size, &full[0], nullptr);
  // A result at least as long as the buffer means the path did not fit, so none is returned.
  if (n == 0 || n >= size) return {};
  full.resize(n);
  return full;
}

std::wstring FullFolderPath(const std::wstring& folder) {
  std::wstring full = FullPath(folder);
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

bool IsInsideFolder(const std::wstring& fullFolder, const std::wstring& fullPath) {
  if (fullFolder.empty()) return false;
  std::wstring prefix = fullFolder;
  // The added backslash stops "C:\out" from accepting "C:\outer\x". The strict length check
  // excludes the folder itself.
  if (prefix.back() != L'\\') prefix += L'\\';
  return fullPath.size() > prefix.size() && _wcsnicmp(fullPath.c_str(), prefix.c_str(), prefix.size()) == 0;
}

bool CreateFolderTree(const std::wstring& fullFolder) {
  // Each prefix ending at a backslash, and the whole path, is created in turn, skipping drive
  // prefixes such as "C:". Creation errors are ignored, since existing levels fail too; the final
  // attribute check decides the result.
  for (size_t i = 0; i <= fullFolder.size(); ++i) {
    if (i != fullFolder.size() && fullFolder[i] != L'\\') continue;
    std::wstring prefix = fullFolder.substr(0, i);
    if (prefix.empty() || prefix.back() == L':') continue;
    CreateDirectoryW(SystemPath(prefix).c_str(), nullptr);
  }
  DWORD attributes = GetFileAttributesW(SystemPath(fullFolder).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WildcardMatch(const std::wstring& pattern, const std::wstring& text) {
  // "*.*" is checked first, since MatchFrom would need a dot in the name.
  if (pattern == L"*.*") return true;
  return MatchFrom(pattern.c_str(), text.c_str());
}

bool IsSelected(const std::vector<IncludePattern>& patterns, const std::wstring& relative) {
  if (patterns.empty()) return true;
  std::vector<std::wstring> parts = SplitComponents(relative);
  for (const IncludePattern& pattern : patterns) {
    if (MatchesOne(pattern, parts)) return true;
  }
  return false;
}
