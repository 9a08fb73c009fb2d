// The archiver library "7-zip32.dll", carried as constant data and mapped from memory: loading
// and unloading it, running 7-Zip-style command lines, and passing its progress on. The two
// globals (the mapped library and the stored progress routine) allow one extraction at a time.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/archiver_api.h"
#include "foundation/files.h"
#include "foundation/memory_dll.h"

// (owner window, progress state (kArchiverFinished at the end), percent of the current entry).
using ExtractProgressCallback = void(CALLBACK*)(HWND owner, int state, int percent);

struct SevenZipFileEntry {
  std::string name;   // a file name or pattern
};
using SevenZipFileList = std::vector<SevenZipFileEntry>;

extern const unsigned char SevenZipImage[];
extern const size_t SevenZipImageSize;

extern UniqueMappedDll SevenZipModule;
extern ExtractProgressCallback SevenZipProgressRoutine;   // given to the last SevenZipExtract

int LoadSevenZipFromMemory();   // 1 when mapped
void UnloadSevenZip();
// 0 success, 1 error, 2 aborted. No file list extracts everything; no password sends none.
int SevenZipExtract(HWND owner, const std::string& archive, const std::string& outputFolder,
                    const TextArray* fileList, const std::optional<std::string>& password,
                    ExtractProgressCallback progress);
int SevenZipRun(HWND owner, const std::string& archive, const std::string& password,
                const SevenZipFileList* fileList, bool recursive, bool withFolders,
                const std::string& outputFolder, std::optional<bool> showDialog = std::nullopt,
                ArchiverProc progress = nullptr, std::optional<int> overwriteMode = std::nullopt);
BOOL CALLBACK SevenZipArchiverProc(HWND owner, UINT message, UINT state, void* record);

std::string BuildSevenZipCommandLine(const std::string& archive, const std::string& password,
                                     const SevenZipFileList* fileList, bool recursive, bool withFolders,
                                     const std::string& outputFolder, bool showDialog, bool hasProgress,
                                     std::optional<int> overwriteMode);
int SevenZipResultOfCode(int code);   // the library's return value as 0, 1 or 2 as SevenZipRun returns
int ExtractPercent(DWORD entrySize, DWORD bytesWritten);
