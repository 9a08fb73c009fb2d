/*
 * Turns narrow paths into one canonical wide form and uses it to decide whether a path lies inside
 * a folder, first by text and then as the file system resolves links. CanonicalPath accepts only a
 * plain drive path that GetFullPathNameW leaves unchanged. ComparablePath trims and lowercases
 * that form for the text checks. IsReallyInside then walks the existing folders between the two,
 * refusing any reparse point or non-folder, and compares final paths.
 */
#include "setup/path_guard.h"

#include <windows.h>

#include "foundation/final_path.h"
#include "foundation/handles.h"
#include "foundation/pending_file.h"
#include "foundation/text.h"

namespace {

std::wstring SlashesToBackslashes(std::wstring path) {
  for (wchar_t& unit : path) {
    if (unit == L'/') unit = L'\\';
  }
  return path;
}

bool HasDotPart(const std::wstring& path) {
  size_t start = 0;
  for (;;) {
    size_t end = path.find(L'\\', start);
    std::wstring part = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    // Empty parts from doubled separators pass here; the full-path comparison below refuses them.
    if (part == L"." || part == L"..") return true;
    if (end == std::wstring::npos) return false;
    start = end + 1;
  }
}

std::wstring Lower(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring WithoutTrailingBackslashes(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

// Both sides as ComparablePath gives them; false when either is refused.
bool ComparableForms(const std::string& path, const std::string& folder, std::wstring* a, std::wstring* b) {
  *a = ComparablePath(path);
  *b = ComparablePath(folder);
  return !a->empty() && !b->empty();
}

// The attributes of the entry itself, not of what a link in its place leads to; 0 when there is
// none.
DWORD OwnAttributes(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes;
}

// The path of an existing folder with every link on the way resolved.
std::wstring FinalFolderPath(const std::wstring& folder) {
  // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all; access 0 suffices for asking its
  // final path.
  UniqueFile opened(CreateFileW(SystemPath(folder).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return opened ? FinalPathOf(opened.get()) : std::wstring();
}

}  // namespace

std::wstring CanonicalPath(const std::string& path) {
  std::wstring wide = SlashesToBackslashes(AsWide(AnsiToUtf16(path)));
  if (wide.size() < 3 || !iswalpha(wide[0]) || wide[1] != L':' || wide[2] != L'\\') return {};
  // Any colon after the drive, such as a stream name, is refused.
  if (wide.find(L':', 2) != std::wstring::npos || HasDotPart(wide)) return {};
  wchar_t full[MAX_PATH * 4];
  DWORD length = GetFullPathNameW(wide.c_str(), ARRAYSIZE(full), full, nullptr);
  if (length == 0 || length >= ARRAYSIZE(full)) return {};
  // Trailing dots or spaces and doubled separators are changed by normalising, so this inequality
  // refuses them.
  if (std::wstring(full, length) != wide) return {};
  return wide;
}

std::wstring ComparablePath(const std::string& path) { return Lower(WithoutTrailingBackslashes(CanonicalPath(path))); }

bool IsStrictlyInside(const std::string& path, const std::string& folder) {
  std::wstring inner, outer;
  if (!ComparableForms(path, folder, &inner, &outer)) return false;
  // The closing separator keeps "C:\ab" from counting as inside "C:\a".
  outer += L'\\';
  // Strictly longer, so the folder itself is not inside itself.
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0;
}

bool IsSameFolder(const std::string& path, const std::string& folder) {
  std::wstring a, b;
  return ComparableForms(path, folder, &a, &b) && a == b;
}

bool IsFolderBelowRoot(const std::string& folder) {
  // "C:\" trims to "C:" (2 units) and fails; "C:\x" gives 4 and passes.
  return WithoutTrailingBackslashes(CanonicalPath(folder)).size() > 2;
}

bool IsReallyInside(const std::string& path, const std::string& folder) {
  if (!IsStrictlyInside(path, folder)) return false;
  std::wstring inner = WithoutTrailingBackslashes(CanonicalPath(path));
  std::wstring outer = WithoutTrailingBackslashes(CanonicalPath(folder));
  // Until the folder is made there is nothing inside it that could lead elsewhere.
  if (OwnAttributes(outer) == 0) return true;
  // The text check guarantees a separator at or past outer's length, so parent still contains
  // outer.
  std::wstring parent = inner.substr(0, inner.rfind(L'\\'));
  std::wstring deepest = outer;
  // With outer "C:\a" and parent "C:\a\b\c", the steps are "C:\a\b" then "C:\a\b\c", stopping at
  // the first that does not exist.
  for (size_t end = outer.size(); end < parent.size();) {
    end = parent.find(L'\\', end + 1);
    if (end == std::wstring::npos) end = parent.size();
    std::wstring step = parent.substr(0, end);
    DWORD attributes = OwnAttributes(step);
    if (attributes == 0) break;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    deepest = step;
  }
  // Only the deepest existing folder is resolved; missing folders below it cannot redirect.
  return IsFinalPathWithin(FinalFolderPath(deepest), FinalFolderPath(outer));
}

bool IsOpenFolderWithin(HANDLE opened, const std::string& folder) {
  std::wstring outer = WithoutTrailingBackslashes(CanonicalPath(folder));
  // An unacceptable folder gives an empty outer and so false.
  return !outer.empty() && IsFinalPathWithin(FinalPathOf(opened), FinalFolderPath(outer));
}
