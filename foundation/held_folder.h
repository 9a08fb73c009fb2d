// The folder an unpacking run is writing entries into, made and checked once and then held open
// while entry after entry lands in it: an archive lists its files folder by folder, and making and
// checking the same folder again for each of them costs more than writing the files. While held,
// the folder can be neither deleted nor renamed (nor, on NTFS, can a folder above it, with a
// handle open below), so it cannot be swapped for a link and what was checked stays true.
// Its entries' pending files go into a folder of their own below it, made for the run and held
// too: Wine looks for every new name through the whole folder it goes into, and a pending file
// made beside hundreds of finished ones made each entry cost several such searches.
// Header-only, as the archiver library (built apart from the foundation library) uses it too.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "foundation/handles.h"
#include "foundation/pending_file.h"

class HeldFolder {
 public:
  HeldFolder() = default;
  ~HeldFolder() { Release(); }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // True while fullFolder (spelt as when it was taken) is the folder held.
  bool Holds(const std::wstring& fullFolder) const { return folder_ && fullFolder == path_; }

  // Holds fullFolder itself, a link in its place not followed, and makes its pending folder;
  // false, holding nothing, when it is not a plain folder or either cannot be opened or made.
  bool Hold(const std::wstring& fullFolder) {
    Release();
    folder_ = OpenPlainFolder(fullFolder);
    if (!folder_) return false;
    path_ = fullFolder;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::wstring name = NextPendingName(fullFolder);
      if (!CreateDirectoryW(SystemPath(name).c_str(), nullptr)) {
        if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
        break;
      }
      pending_ = OpenPlainFolder(name);
      if (!pending_) {
        RemoveDirectoryW(SystemPath(name).c_str());
        break;
      }
      pendingPath_ = name;
      return true;
    }
    Release();
    return false;
  }

  HANDLE handle() const { return folder_.get(); }   // lent; INVALID_HANDLE_VALUE when none
  // The folder for pending files of entries bound for the held folder; empty when none is held.
  const std::wstring& PendingFolder() const { return pendingPath_; }

  // Lets the folder go and removes the pending folder, empty by then: every pending file has
  // been moved into place or deleted.
  void Release() {
    if (pending_) {
      pending_.reset();
      RemoveDirectoryW(SystemPath(pendingPath_).c_str());
    }
    folder_.reset();
    path_.clear();
    pendingPath_.clear();
  }

 private:
  static UniqueFile OpenPlainFolder(const std::wstring& fullFolder) {
    // Sharing is recorded only for a handle with some data access: without FILE_LIST_DIRECTORY
    // the missing FILE_SHARE_DELETE would keep no one from renaming the folder.
    UniqueFile opened(CreateFileW(SystemPath(fullFolder).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!opened || !GetFileInformationByHandle(opened.get(), &info)) return UniqueFile();
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return UniqueFile();
    }
    return opened;
  }

  UniqueFile folder_;
  std::wstring path_;
  UniqueFile pending_;
  std::wstring pendingPath_;
};
