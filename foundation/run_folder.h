// A folder made for one run of code that writes a package or a program and then unpacks or starts
// it. Such a file must not be taken from a fixed name in a folder others can write, where it could
// be planted beforehand, or replaced or changed before it is used. The folder is new (a name drawn
// at random, made only when nothing has that name), held open so that it can be neither renamed
// nor deleted, and each file is made inside it through the folder's handle and held without write
// or delete sharing from its first byte. At the end the folder is deleted with everything in it,
// through handles.
//
// Two places: the user's temporary folder, for code that runs with the user's rights; and, for
// elevated code, a protected folder in the system's temporary folder (below the Windows folder,
// which none without elevation can rename) whose own access list lets only the system and
// administrators write, rename or delete anything in it. Only there may a program started from
// the folder find nothing planted beside it, and may anything in it be deleted by path later, by
// another process or at the next restart.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/handles.h"

enum class RunFolderPlace { kUserTemp, kProtected };

// What a file of the run is for.
enum class RunFileUse {
  kReadBack,   // read back through its handle or by path (a package): it goes when its holder
               // closes, also when the process ends unexpectedly
  kProgram,    // started by Start: it stays until the folder goes
};

class RunFolder {
 public:
  explicit RunFolder(RunFolderPlace place);
  // Below parent (a full folder path, with or without a closing "\") rather than the place's own
  // parent; the access list as for the place.
  RunFolder(const std::string& parent, RunFolderPlace place);
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  bool ok() const { return static_cast<bool>(folder_); }
  const std::string& path() const { return path_; }   // full path, no closing "\"; empty when not made
  HANDLE handle() const { return folder_.get(); }      // lent

  // A new file of that name (no "\") in the folder, open for reading and writing at its start and
  // held by the folder; readers by path must share writing and deletion. Lent;
  // INVALID_HANDLE_VALUE when it cannot be made.
  HANDLE NewFile(const std::string& name, RunFileUse use = RunFileUse::kReadBack);
  // Starts a file made by NewFile(kProgram) as a program, with the folder as its working folder,
  // exactly as this run wrote it: its handle is closed, the file opened again without write or
  // delete sharing, and started only when it is the same file with the same content. That handle
  // stays open until the process has started, so the program that runs is the one written.
  // arguments follow the quoted program path on its command line; the handles listed (at most
  // two) are inherited by it and by nothing else. The process handle; none when it could not be
  // started.
  UniqueHandle StartProgram(const std::string& name, const std::wstring& arguments = std::wstring(),
                            HANDLE firstInherited = nullptr, HANDLE secondInherited = nullptr);
  bool Start(const std::string& name) { return static_cast<bool>(StartProgram(name)); }
  // Lets go of the folder and its files without deleting anything: a program started from it
  // removes them itself.
  void HandOver();

 private:
  struct Entry {
    std::wstring name;
    UniqueFile file;
    ULONGLONG index = 0;
    RunFileUse use = RunFileUse::kReadBack;
    bool started = false;
  };
  Entry* Find(const std::string& name);
  void Make(const std::string& parent);

  RunFolderPlace place_;
  UniqueFile folder_;
  ULONGLONG index_ = 0;
  std::string path_;
  std::vector<Entry> entries_;
};

// The system's temporary folder ("<Windows folder>\Temp"), no closing "\"; empty when unknown.
std::string SystemTempFolder();
// The SHA-256 digest of a file's whole content read through the handle from its start; empty
// when it cannot be read.
std::string ContentDigest(HANDLE file);
