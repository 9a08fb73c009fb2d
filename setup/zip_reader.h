// Reading a ZIP archive entry by entry (stored and deflated entries), with Unicode paths.
#pragma once

#include <string>

#include <minizip/unzip.h>

#include "foundation/handles.h"

using UniqueUnzFile = UniqueOwner<HandleTraits<unzFile, NullValue<unzFile>, unzClose>>;

class ZipReader {
 public:
  bool Open(const std::string& archivePath);
  int EntryCount();
  std::string EntryName(int index);   // code-page-936 text, "/" separators as stored
  // A folder entry makes the folder and its parents; a file entry makes its parent folders and
  // replaces any file at target, then takes the entry's file attributes.
  bool Extract(int index, const std::string& target);
  void Close();

 private:
  bool GoTo(int index);
  bool WriteCurrentEntry(const std::wstring& target);

  UniqueUnzFile archive_;
  int current_ = -1;
};
