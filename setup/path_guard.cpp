#include "setup/path_guard.h"

#include <windows.h>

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

// Both sides in normal form, lower case, without a closing "\"; empty when either is refused.
bool ComparableForms(const std::string& path, const std::string& folder, std::wstring* a, std::wstring* b) {
  *a = Lower(WithoutTrailingBackslashes(CanonicalPath(path)));
  *b = Lower(WithoutTrailingBackslashes(CanonicalPath(folder)));
  return !a->empty() && !b->empty();
}

}  // namespace

std::wstring CanonicalPath(const std::string& path) {
  std::wstring wide = SlashesToBackslashes(AsWide(AnsiToUtf16(path)));
  if (wide.size() < 3 || !iswalpha(wide[0]) || wide[1] != L':' || wide[2] != L'\\') return {};
  if (wide.find(L':', 2) != std::wstring::npos || HasDotPart(wide)) return {};
  wchar_t full[MAX_PATH * 4];
  DWORD length = GetFullPathNameW(wide.c_str(), ARRAYSIZE(full), full, nullptr);
  if (length == 0 || length >= ARRAYSIZE(full)) return {};
  if (std::wstring(full, length) != wide) return {};
  return wide;
}

bool IsStrictlyInside(const std::string& path, const std::string& folder) {
  std::wstring inner, outer;
  if (!ComparableForms(path, folder, &inner, &outer)) return false;
  outer += L'\\';
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0;
}

bool IsSameFolder(const std::string& path, const std::string& folder) {
  std::wstring a, b;
  return ComparableForms(path, folder, &a, &b) && a == b;
}

bool IsFolderBelowRoot(const std::string& folder) {
  return WithoutTrailingBackslashes(CanonicalPath(folder)).size() > 2;
}
