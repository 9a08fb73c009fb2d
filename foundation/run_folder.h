// A folder made for one run below a folder others can write (the temporary folder), and the files
// the run writes there and reads back (a downloaded package). The folder is made new under a name
// nothing used before and held open, so it can be neither renamed nor swapped for a link while the
// run uses it; a file is made new in it and held with no write or delete sharing from its first
// byte, so what the run reads back is exactly what it wrote. The file goes when its holder closes,
// even when the process ends unexpectedly; the folder goes when its owner does.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/handles.h"

class RunFolder {
 public:
  RunFolder() = default;
  ~RunFolder() { Remove(); }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // Makes and holds a new folder below parent (ending with "\"), named "qh", the process id in 8
  // hex digits, "-" and 8 more; false when none could be made.
  bool Make(const std::string& parent);
  bool made() const { return static_cast<bool>(folder_); }
  const std::string& path() const { return path_; }   // ends with "\"; "" when none is held
  // Removes the folder, which must be empty by then (its files released first).
  void Remove();

 private:
  UniqueFile folder_;
  std::string path_;
};

class HeldRunFile {
 public:
  HeldRunFile() = default;
  HeldRunFile(const HeldRunFile&) = delete;
  HeldRunFile& operator=(const HeldRunFile&) = delete;

  // Makes the file name (a plain file name) new in the folder, for reading and writing, shared for
  // reading only; readers must share writing and deletion with this holder. False on failure.
  bool Create(const RunFolder& folder, const std::string& name);
  HANDLE handle() const { return file_.get(); }   // lent
  const std::string& path() const { return path_; }
  // Closes the holder; the file goes with it.
  void Remove() {
    file_.reset();
    path_.clear();
  }

 private:
  UniqueFile file_;
  std::string path_;
};
