// Reading a ZIP archive through minizip with a read buffer of its own. minizip reads its headers a
// byte or a few bytes at a time and seeks before each piece of data; through the plain Windows
// functions each of those is a system call, well over a hundred for every entry of an archive,
// which made them cost more than writing the entries out. Reading only; the path is wide, or an
// open file is read through its handle.
// Header-only, as the archiver library (built apart from the foundation library) uses it too.
#pragma once

#include <windows.h>

#include <minizip/ioapi.h>

#include <cstring>
#include <new>

#include "foundation/handles.h"

namespace zip_file_io {

constexpr DWORD kBufferSize = 64 * 1024;

struct Stream {
  UniqueFile file;
  ZPOS64_T position = 0;      // where minizip reads next
  ZPOS64_T bufferStart = 0;   // the file offset of buffer[0]
  DWORD filled = 0;           // bytes of the buffer that hold file data
  bool failed = false;
  unsigned char buffer[kBufferSize];
};

inline bool ReadAt(Stream* stream, ZPOS64_T offset, void* into, DWORD size, DWORD* read) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(stream->file.get(), at, nullptr, FILE_BEGIN) &&
         ReadFile(stream->file.get(), into, size, read, nullptr);
}

inline voidpf ZCALLBACK Open(voidpf, const void* filename, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || !filename) return nullptr;
  // Write and delete are shared with whoever holds the archive: a program that wrote a package
  // keeps it open, denying both to everyone else, until it has been read (foundation/run_folder.h).
  UniqueFile file(CreateFileW(static_cast<const wchar_t*>(filename), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return nullptr;
  Stream* stream = new (std::nothrow) Stream;
  if (stream) stream->file = std::move(file);
  return stream;
}

// The "file name" is the address of an open file's handle: the archive is read through a copy of
// that handle, so the file stays exactly as its owner holds it (sharing included).
inline voidpf ZCALLBACK OpenHandle(voidpf, const void* filename, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || !filename) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), *static_cast<const HANDLE*>(filename), GetCurrentProcess(), &copy, 0,
                       FALSE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  UniqueFile file(copy);
  Stream* stream = new (std::nothrow) Stream;
  if (stream) stream->file = std::move(file);
  return stream;
}

inline uLong ZCALLBACK Read(voidpf, voidpf opened, void* buf, uLong size) {
  Stream* stream = static_cast<Stream*>(opened);
  unsigned char* out = static_cast<unsigned char*>(buf);
  uLong done = 0;
  while (done < size) {
    if (stream->position >= stream->bufferStart && stream->position < stream->bufferStart + stream->filled) {
      DWORD at = static_cast<DWORD>(stream->position - stream->bufferStart);
      DWORD part = static_cast<DWORD>(size - done < stream->filled - at ? size - done : stream->filled - at);
      memcpy(out + done, stream->buffer + at, part);
      done += part;
      stream->position += part;
      continue;
    }
    DWORD read = 0;
    if (size - done >= kBufferSize) {   // large pieces go straight to the caller
      if (!ReadAt(stream, stream->position, out + done, static_cast<DWORD>(size - done), &read)) stream->failed = true;
      done += read;
      stream->position += read;
      break;
    }
    if (!ReadAt(stream, stream->position, stream->buffer, kBufferSize, &read)) stream->failed = true;
    stream->bufferStart = stream->position;
    stream->filled = read;
    if (read == 0) break;
  }
  return done;
}

inline uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong) { return 0; }

inline ZPOS64_T ZCALLBACK Tell(voidpf, voidpf opened) { return static_cast<Stream*>(opened)->position; }

inline long ZCALLBACK Seek(voidpf, voidpf opened, ZPOS64_T offset, int origin) {
  Stream* stream = static_cast<Stream*>(opened);
  ZPOS64_T base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
    base = stream->position;
  } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(stream->file.get(), &size)) return -1;
    base = static_cast<ZPOS64_T>(size.QuadPart);
  } else if (origin != ZLIB_FILEFUNC_SEEK_SET) {
    return -1;
  }
  stream->position = base + offset;
  return 0;
}

inline int ZCALLBACK Close(voidpf, voidpf opened) {
  Stream* stream = static_cast<Stream*>(opened);
  HANDLE file = stream->file.release();
  delete stream;
  return CloseHandle(file) ? 0 : -1;
}

inline int ZCALLBACK Error(voidpf, voidpf opened) { return static_cast<Stream*>(opened)->failed ? 1 : 0; }

}  // namespace zip_file_io

// Functions for unzOpen2_64 with a wide path.
inline void FillBufferedZipReading(zlib_filefunc64_def* functions) {
  functions->zopen64_file = zip_file_io::Open;
  functions->zread_file = zip_file_io::Read;
  functions->zwrite_file = zip_file_io::Write;
  functions->ztell64_file = zip_file_io::Tell;
  functions->zseek64_file = zip_file_io::Seek;
  functions->zclose_file = zip_file_io::Close;
  functions->zerror_file = zip_file_io::Error;
  functions->opaque = nullptr;
}

// The same for unzOpen2_64 with the address of an open file's handle (read access) in place of a
// path.
inline void FillBufferedZipReadingOfHandle(zlib_filefunc64_def* functions) {
  FillBufferedZipReading(functions);
  functions->zopen64_file = zip_file_io::OpenHandle;
}
