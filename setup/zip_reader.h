// Reading a ZIP archive entry by entry (stored and deflated entries), with Unicode paths.
#pragma once

#include <string>
#include <vector>

#include <minizip/unzip.h>

#include "foundation/handles.h"

using UniqueUnzFile = UniqueOwner<HandleTraits<unzFile, NullValue<unzFile>, unzClose>>;

class ZipReader {
 public:
  // The archive in a file the caller holds open (with read access) until Close. Fails for an
  // archive whose entry count cannot fit in its size, or whose entries share bytes.
  bool Open(HANDLE archiveFile);
  int EntryCount();
  std::string EntryName(int index);   // code-page-936 text, "/" separators as stored
  // Writes a file entry's data into an open file (GENERIC_WRITE) at its position and gives the
  // file attributes the entry keeps (read-only, hidden, system, archive). True only when all its
  // data was read and matched the entry's size and CRC; the file then holds it and is the
  // caller's to place (or delete). Folder entries and encrypted entries are refused.
  bool ExtractTo(int index, HANDLE file, DWORD* attributes);
  void Close();

 private:
  bool OpenWith(const void* source, zlib_filefunc64_def& functions, ULONGLONG size);
  bool GoTo(int index);
  bool WriteCurrentEntry(const unz_file_info64& info, HANDLE file);

  UniqueUnzFile archive_;
  int count_ = 0;
  int current_ = -1;
  std::vector<char> buffer_;
};
