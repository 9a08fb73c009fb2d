/*
 * Helpers for the job windows' file lists: copying a C string, exact counting in a text array
 * while pending messages run, a file's size as text, and a folder test.
 */
#include "converter/job_list_routines.h"

#include <windows.h>
#include <shlwapi.h>

#include "foundation/text.h"
#include "runtime/runtime.h"

std::string CopyCString(const void* address) { return address ? std::string(static_cast<const char*>(address)) : ""; }

int CountTextInArray(const TextArray& array, const std::string& text) {
  int count = 0;
  for (const std::string& element : array) {
    if (element == text) ++count;
    // This runs after every element, matched or not, so a long array keeps the window answering
    // while it is counted.
    DoEvents();
  }
  return count;
}

int ArrayContainsText(const TextArray& array, const std::string& text) {
  return !array.empty() && CountTextInArray(array, text) > 0 ? 1 : 0;
}

std::string GetFileSizeText(const std::string& path, bool formatted) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ULONGLONG size = 0;
  if (GetFileAttributesExW(AsWide(AnsiToUtf16(path)), GetFileExInfoStandard, &data)) {
    // A failed attribute read leaves the size at 0, so a missing or unreadable file gives "0" in
    // both forms.
    size = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  }
  if (!formatted) return std::to_string(size);
  char buffer[20] = {};
  StrFormatByteSize64A(static_cast<LONGLONG>(size), buffer, sizeof buffer);
  std::string text = buffer;
  if (text == "0 字节") return "0";
  const std::string bytesWord = "字节";
  // Whole characters only: the word is searched at character boundaries of the code-page-936 text.
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, bytesWord.size(), bytesWord) == 0) {
      out += "B";
      i += bytesWord.size();
      continue;
    }
    // A lead byte advances two, so the word never matches across two characters; for example "512
    // 字节" comes out as "512 B".
    size_t step = IsDBCSLeadByteEx(936, static_cast<BYTE>(text[i])) && i + 1 < text.size() ? 2 : 1;
    out.append(text, i, step);
    i += step;
  }
  return out;
}

int PathExists(const std::string& path) { return DirectoryExists(AnsiToUtf16(path)); }
