#include "foundation/text.h"

#include <cstdio>
#include <cstring>

int DefaultCodePage = 936;
int HttpUploadChunkSize = 0x100000;
int WindowsVersionNumber = 0;

namespace {

using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);

// GetVersionEx lies to programs without a compatibility manifest; RtlGetVersion does not, and it
// gives the same answer to 32-bit and 64-bit processes.
int ReadWindowsVersionNumber() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  if (!rtlGetVersion || rtlGetVersion(&info) != 0) return 0;
  return static_cast<int>(((info.dwMajorVersion & 0xFF) << 8) | (info.dwMinorVersion & 0xFF));
}

}  // namespace

void InitUtilityModule() {
  DefaultCodePage = 936;
  HttpUploadChunkSize = 0x100000;
  WindowsVersionNumber = ReadWindowsVersionNumber();
}

ByteArray BytesToUtf16(const ByteArray& bytes, UINT codePage) {
  // Only the bytes before the first zero byte are text.
  const char* text = reinterpret_cast<const char*>(bytes.data());
  size_t length = bytes.empty() ? 0 : strnlen(text, bytes.size());
  if (length == 0) return {};
  std::string terminated(text, length);
  int units = MultiByteToWideChar(codePage, 0, terminated.c_str(), -1, nullptr, 0);
  if (units <= 0) return {};
  ByteArray result(static_cast<size_t>(units) * 2, 0);
  MultiByteToWideChar(codePage, 0, terminated.c_str(), -1, reinterpret_cast<wchar_t*>(result.data()), units);
  return result;
}

ByteArray TextToUtf16(const std::string& text, UINT codePage) {
  return BytesToUtf16(BytesOf(text), codePage);
}

std::string Utf8ToAnsi(const std::string& utf8) {
  return Utf16ToAnsi(TextToUtf16(utf8, CP_UTF8));
}

bool Utf8ToAnsiExact(const std::string& utf8, std::string& ansi) {
  ansi.clear();
  if (utf8.empty()) return true;
  int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (units <= 0) return false;
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
  auto codePage = static_cast<UINT>(DefaultCodePage);
  BOOL lossy = FALSE;
  int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0, nullptr, &lossy);
  if (size <= 0 || lossy) return false;
  std::string converted(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), units, converted.data(), size, nullptr, &lossy);
  if (lossy) return false;
  ansi = std::move(converted);
  return true;
}

ByteArray AnsiToUtf16(const std::string& text, bool dropTerminator) {
  ByteArray result = BytesToUtf16(BytesOf(text), static_cast<UINT>(DefaultCodePage));
  return dropTerminator ? CutAtWideNul(result, false) : result;
}

ByteArray Utf16ToMultiByte(const ByteArray& utf16, UINT codePage) {
  std::wstring units;
  for (size_t i = 0; i + 1 < utf16.size(); i += 2) {
    wchar_t unit = static_cast<wchar_t>(utf16[i] | (utf16[i + 1] << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  if (units.empty()) return {};
  int size = WideCharToMultiByte(codePage, 0, units.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  ByteArray buffer(static_cast<size_t>(size), 0);
  WideCharToMultiByte(codePage, 0, units.c_str(), -1, reinterpret_cast<char*>(buffer.data()), size, nullptr,
                      nullptr);
  size_t length = strnlen(reinterpret_cast<const char*>(buffer.data()), buffer.size());
  buffer.resize(length);
  return buffer;
}

std::string Utf16ToText(const ByteArray& utf16, UINT codePage) {
  return TextOf(Utf16ToMultiByte(utf16, codePage));
}

std::string Utf16ToAnsi(const ByteArray& utf16) {
  return Utf16ToText(utf16, static_cast<UINT>(DefaultCodePage));
}

ByteArray CutAtWideNul(const ByteArray& utf16, bool keepTerminator) {
  if (utf16.size() < 2) return {};
  size_t end = utf16.size() & ~size_t{1};
  for (size_t i = 0; i + 1 < utf16.size(); i += 2) {
    if (utf16[i] == 0 && utf16[i + 1] == 0) {
      end = i;
      break;
    }
  }
  if (end == 0) return {};
  ByteArray result(utf16.begin(), utf16.begin() + static_cast<ptrdiff_t>(end));
  if (keepTerminator) result.insert(result.end(), 2, 0);
  return result;
}

ByteArray WideTextToBytes(const wchar_t* text) {
  if (!text || !*text) return {};
  size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
  const auto* first = reinterpret_cast<const unsigned char*>(text);
  return ByteArray(first, first + bytes);
}

unsigned char* ByteArrayData(ByteArray& bytes) { return bytes.data(); }
const unsigned char* ByteArrayData(const ByteArray& bytes) { return bytes.data(); }
unsigned char* ByteArrayDataOrNull(ByteArray& bytes) { return bytes.empty() ? nullptr : bytes.data(); }
const unsigned char* ByteArrayDataOrNull(const ByteArray& bytes) {
  return bytes.empty() ? nullptr : bytes.data();
}

const wchar_t* AsWide(const ByteArray& utf16) {
  return utf16.size() >= 2 ? reinterpret_cast<const wchar_t*>(utf16.data()) : L"";
}

ByteArray BytesOf(const std::string& text) { return ByteArray(text.begin(), text.end()); }

std::string TextOf(const ByteArray& bytes) { return std::string(bytes.begin(), bytes.end()); }

bool IsLeadByte936(unsigned char byte) {
  return IsDBCSLeadByteEx(static_cast<UINT>(DefaultCodePage), byte) != FALSE;
}

size_t FindLastChar936(const std::string& text, char ascii) {
  size_t found = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (IsLeadByte936(byte) && i + 1 < text.size()) {
      ++i;
    } else if (byte == static_cast<unsigned char>(ascii)) {
      found = i;
    }
  }
  return found;
}

size_t FindLastBackslash(const std::string& text) { return FindLastChar936(text, '\\'); }

bool EndsWithBackslash(const std::string& text) {
  return !text.empty() && FindLastBackslash(text) == text.size() - 1;
}

std::string WithoutTrailingSeparators(const std::string& text, bool slashesToo) {
  size_t end = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (IsLeadByte936(byte) && i + 1 < text.size()) {
      end = ++i + 1;
    } else if (byte != '\\' && !(slashesToo && byte == '/')) {
      end = i + 1;
    }
  }
  return text.substr(0, end);
}

std::string DecimalText(double value) {
  char buffer[64];
  snprintf(buffer, sizeof(buffer), "%.13g", value);
  return buffer;
}
