// A file written beside its target and moved into place only once it is complete and verified:
// whatever fails on the way leaves no file of its own, and an earlier copy at the target stays as
// it was. Header-only, as the archiver library (built apart from the foundation library) uses it
// too.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/handles.h"

// A full path as wide system calls take it at any length: long ones in their "\\?\" form.
inline std::wstring SystemPath(const std::wstring& fullPath) {
  // Below this length every call takes the plain form, folders included (they leave room for an
  // 8.3 file name).
  constexpr size_t kPlainLimit = MAX_PATH - 12;
  if (fullPath.size() < kPlainLimit || fullPath.compare(0, 4, L"\\\\?\\") == 0) return fullPath;
  if (fullPath.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + fullPath.substr(2);
  return L"\\\\?\\" + fullPath;
}

inline unsigned pendingNameCounter = 0;

// A fresh name below fullFolder (no trailing "\\") for something pending: "qhx", 8 hex digits,
// ".tmp". It is made here rather than by GetTempFileName, which takes folders only up to MAX_PATH.
inline std::wstring NextPendingName(const std::wstring& fullFolder) {
  unsigned value = GetTickCount() + ++pendingNameCounter;
  std::wstring hex(8, L'0');
  for (int i = 7; i >= 0; --i, value >>= 4) hex[i] = L"0123456789ABCDEF"[value & 0xF];
  return fullFolder + L"\\qhx" + hex + L".tmp";
}

// Makes a fresh name below a folder as NextPendingName does, in a pattern of the caller's.
using PendingNamer = std::wstring (*)(const std::wstring& fullFolder);

class PendingFile {
 public:
  explicit PendingFile(std::wstring fullFolder, PendingNamer namer = NextPendingName) {
    while (!fullFolder.empty() && fullFolder.back() == L'\\') fullFolder.pop_back();
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
      std::wstring path = SystemPath(namer(fullFolder));
      file_.reset(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (file_) {
        path_ = path;
      } else if (GetLastError() != ERROR_FILE_EXISTS) {
        return;
      }
    }
  }
  ~PendingFile() {
    file_.reset();
    if (!path_.empty()) DeleteFileW(path_.c_str());
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  bool ok() const { return static_cast<bool>(file_); }
  bool Write(const void* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file_.get(), data, size, &written, nullptr) && written == size;
  }
  // Writes over bytes written before (a header completed last); later writes append again.
  bool WriteAt(unsigned long long offset, const void* data, DWORD size) {
    LARGE_INTEGER at, end{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN) && Write(data, size) &&
           SetFilePointerEx(file_.get(), end, nullptr, FILE_END);
  }
  bool CommitAs(const std::wstring& fullTarget) { return Commit(fullTarget, MOVEFILE_REPLACE_EXISTING); }
  // Moves into place only under a name nothing holds: false, with the pending file kept for another
  // name, when the target exists (GetLastError tells) or the move fails.
  bool CommitAsNew(const std::wstring& fullTarget) { return Commit(fullTarget, 0); }
  // Moves into place under fullBase + extension, or the first free "fullBase - 2" + extension,
  // "fullBase - 3", ...: whatever holds a name, a folder too, keeps it; one that appears meanwhile
  // makes the move try the next name. False when no name could be taken.
  bool CommitAsFirstFree(const std::wstring& fullBase, const std::wstring& extension) {
    constexpr int kLastNumber = 9999;
    for (int n = 1; n <= kLastNumber; ++n) {
      std::wstring name = fullBase + (n > 1 ? L" - " + std::to_wstring(n) : std::wstring()) + extension;
      if (GetFileAttributesW(SystemPath(name).c_str()) != INVALID_FILE_ATTRIBUTES) continue;
      if (CommitAsNew(name)) return true;
      DWORD error = GetLastError();
      if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return false;
    }
    return false;
  }

 private:
  bool Commit(const std::wstring& fullTarget, DWORD flags) {
    file_.reset();
    if (path_.empty() || !MoveFileExW(path_.c_str(), SystemPath(fullTarget).c_str(), flags)) return false;
    path_.clear();
    return true;
  }

  std::wstring path_;
  UniqueFile file_;
};
