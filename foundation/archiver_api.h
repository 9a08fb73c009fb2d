// The calling shapes shared by the archiver library (7-zip32.dll) and the code that drives it.
// The library takes 7-Zip-style command lines and reports progress through an owner-window routine.
#pragma once

#include <windows.h>

// Called by the library on the caller's thread while a command runs. Returning FALSE aborts it.
using ArchiverProc = BOOL(CALLBACK*)(HWND owner, UINT message, UINT state, void* record);

using SevenZipProc = int(WINAPI*)(HWND owner, LPCSTR commandLine, LPSTR output, DWORD outputSize);
using SevenZipSetOwnerWindowExProc = BOOL(WINAPI*)(HWND owner, ArchiverProc routine);
using SevenZipClearOwnerWindowProc = BOOL(WINAPI*)();

// Progress states passed to an ArchiverProc.
constexpr UINT kArchiverEntryBegin = 0;
constexpr UINT kArchiverEntryProgress = 1;
constexpr UINT kArchiverFinished = 2;

// The message number passed to an ArchiverProc; receivers need not look at it.
constexpr UINT kArchiverProgressMessage = WM_APP + 0x7A7;

// The block an ArchiverProc receives: the size of the entry being written and the bytes written
// so far come first; readers copy the whole block.
struct ArchiverProgressRecord {
  DWORD entrySize;
  DWORD bytesWritten;
  char entryName[1072];   // code-page-936 name of the entry inside the archive
};
static_assert(sizeof(ArchiverProgressRecord) == 1080, "readers copy exactly 1080 bytes");

// Values SevenZip returns.
constexpr int kArchiverOk = 0;
constexpr int kArchiverFailed = 1;
constexpr int kArchiverBadCommand = 2;
constexpr int kArchiverAborted = 3;
