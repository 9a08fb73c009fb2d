// Where an open file or folder really is: its path as the file system resolves it, every link and
// junction on the way followed. Checks made on an open handle hold for what the handle opened,
// whatever a path text said. Header-only, as the archiver library (built apart from the
// foundation library) uses it too.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <string>
#include <vector>

namespace final_path {

// Wine's GetFinalPathNameByHandle reads the name into a buffer of MAX_PATH characters and fails
// with ERROR_MORE_DATA for anything longer; the object's name, which Wine gives as the same path
// in its "\??\" form, is read here instead, into room for the longest path.
inline std::wstring LongFinalPathOf(HANDLE opened) {
  using QueryObject = NTSTATUS(NTAPI*)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<QueryObject>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  if (!query) return {};
  std::vector<unsigned char> block(sizeof(OBJECT_NAME_INFORMATION) + 65536 * sizeof(wchar_t));
  ULONG returned = 0;
  if (query(opened, ObjectNameInformation, block.data(), static_cast<ULONG>(block.size()), &returned) < 0) return {};
  const auto* name = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(block.data());
  std::wstring text(name->Name.Buffer, name->Name.Length / sizeof(wchar_t));
  if (text.compare(0, 4, L"\\??\\") != 0) return {};
  return L"\\\\?\\" + text.substr(4);
}

}  // namespace final_path

// The final path of the opened file or folder ("\\?\" form), without a closing "\"; empty when
// it cannot be read.
inline std::wstring FinalPathOf(HANDLE opened) {
  constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  std::wstring final(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(opened, final.data(), MAX_PATH, kFlags);
  if (length >= MAX_PATH) {
    final.resize(length);
    length = GetFinalPathNameByHandleW(opened, final.data(), length, kFlags);
    if (length >= final.size()) length = 0;
  }
  if (length > 0) {
    final.resize(length);
  } else if (GetLastError() == ERROR_MORE_DATA) {
    final = final_path::LongFinalPathOf(opened);
  } else {
    return {};
  }
  while (!final.empty() && final.back() == L'\\') final.pop_back();
  return final;
}

// True when the final path real lies inside the folder whose final path is realFolder, or is it;
// letters are compared without regard to case, as the file system compares names.
inline bool IsFinalPathWithin(const std::wstring& real, const std::wstring& realFolder) {
  if (real.empty() || realFolder.empty() || real.size() < realFolder.size()) return false;
  if (real.size() > realFolder.size() && real[realFolder.size()] != L'\\') return false;
  return CompareStringOrdinal(real.data(), static_cast<int>(realFolder.size()), realFolder.data(),
                              static_cast<int>(realFolder.size()), TRUE) == CSTR_EQUAL;
}
