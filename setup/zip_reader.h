// Reading a ZIP archive entry by entry (stored and deflated entries), with Unicode paths.
#pragma once

#include <string>
#include <vector>

#include <minizip/unzip.h>

#include "foundation/handles.h"
#include "foundation/pending_file.h"

using UniqueUnzFile = UniqueOwner<HandleTraits<unzFile, NullValue<unzFile>, unzClose>>;

class ZipReader {
 public:
  // Fails for an archive whose entry count cannot fit in its size, or whose entries share bytes.
  bool Open(const std::string& archivePath);
  // The archive in a file the caller holds open (with read access) until Close.
  bool Open(HANDLE archiveFile);
  int EntryCount();
  std::string EntryName(int index);   // code-page-936 text, "/" separators as stored
  // A folder entry makes the folder and its parents; a file entry makes its parent folders and
  // replaces any file at target, then takes the entry's file attributes. A file appears at
  // target only when all its data was read and matched the entry's size and CRC; encrypted
  // entries are not written. With a pendingFolder (a full path) the caller has made the file's
  // folder, and the file is written there first instead of beside its target.
  bool Extract(int index, const std::string& target, const std::wstring& pendingFolder = {});
  void Close();

 private:
  bool OpenWith(const void* source, zlib_filefunc64_def& functions, ULONGLONG size);
  bool GoTo(int index);
  bool WriteCurrentEntry(const unz_file_info64& info, PendingFile& file);

  UniqueUnzFile archive_;
  int count_ = 0;
  int current_ = -1;
  std::vector<char> buffer_;
};
