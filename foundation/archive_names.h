// The check every ZIP reader of the product (the installer's and the archiver library's) makes on
// the parts of an entry name before it writes anything. Windows drops dots and spaces at the end
// of a name, so "ok.txt." and "ok.txt " both name "ok.txt" and a part of dots only can name the
// folder above; a device name (NUL, COM1, LPT³.txt, ...) opens the device instead of a file. The
// name is checked in UTF-16, the form the file system receives, whatever encoding the archive
// used. Header-only, as the archiver library (built apart from the foundation library) uses it too.
#pragma once

#include <string>

namespace archive_names {

inline wchar_t UpperAscii(wchar_t unit) {
  return unit >= L'a' && unit <= L'z' ? static_cast<wchar_t>(unit - L'a' + L'A') : unit;
}

// Windows takes the part before the first dot, without the spaces that end it, as the device.
inline bool IsDeviceName(const std::wstring& part) {
  std::wstring base = part.substr(0, part.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& unit : base) unit = UpperAscii(unit);
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (base == device) return true;
  }
  if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0)) return false;
  wchar_t number = base[3];
  // The superscript digits one, two and three count as digits here.
  return (number >= L'0' && number <= L'9') || number == L'\u00B9' || number == L'\u00B2' || number == L'\u00B3';
}

}  // namespace archive_names

// True when part (a name between separators) is stored by Windows under that very name, for an
// entry of its own: not empty, not dots only, not ending in a dot or a space, no ":" (a drive or
// a stream) and no device name.
inline bool IsPlainNamePart(const std::wstring& part) {
  if (part.empty() || part.find_first_not_of(L'.') == std::wstring::npos) return false;
  if (part.back() == L'.' || part.back() == L' ' || part.find(L':') != std::wstring::npos) return false;
  return !archive_names::IsDeviceName(part);
}

// True when every part of name between "/" or "\" separators is plain. Empty parts (a leading,
// doubled or closing separator) are left to the caller, whose rules for them differ.
inline bool HasOnlyPlainNameParts(const std::wstring& name) {
  size_t start = 0;
  for (;;) {
    size_t end = name.find_first_of(L"/\\", start);
    std::wstring part = name.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (!part.empty() && !IsPlainNamePart(part)) return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}
