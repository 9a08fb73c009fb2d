// A folder made for one run of code that writes a package or a program and then unpacks or starts
// it. Elevated code must not take such a file from a fixed name in a folder others can write,
// where it could be planted beforehand, or replaced or changed before it is used. The folder is
// new (a name drawn at random, made only when nothing has that name), held open so that it can be
// neither renamed nor deleted, and each file is made inside it through the folder's handle and
// held without write or delete sharing from its first byte. At the end the folder is deleted with
// everything in it, through handles.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/handles.h"

class AttemptFolder {
 public:
  // Makes the folder below parent (a full folder path, with or without a closing "\").
  explicit AttemptFolder(const std::string& parent);
  ~AttemptFolder();
  AttemptFolder(const AttemptFolder&) = delete;
  AttemptFolder& operator=(const AttemptFolder&) = delete;

  bool ok() const { return static_cast<bool>(folder_); }
  const std::string& path() const { return path_; }   // full path, no closing "\"; empty when not made

  // A new file of that name (no "\") in the folder, open for reading and writing at its start and
  // held by the folder; lent. INVALID_HANDLE_VALUE when it cannot be made.
  HANDLE NewFile(const std::string& name);
  // Starts a file made by NewFile as a program, without arguments, with the folder as its working
  // folder, exactly as this run wrote it: its handle is closed, the file opened again without
  // write or delete sharing, and started only when it is the same file with the same content.
  // That handle stays open until the process has started, so the program that runs is the one
  // written. False when it could not be started.
  bool Start(const std::string& name);

 private:
  struct Entry {
    std::wstring name;
    UniqueFile file;
    ULONGLONG index = 0;
    bool started = false;
  };
  Entry* Find(const std::string& name);

  UniqueFile folder_;
  std::string path_;
  std::vector<Entry> entries_;
};
