// Finding and stopping the processes that run a given program file, by name and full image path.
// Names and paths travel as UTF-16 bytes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/text.h"

bool TerminateProcessesOfFile(const std::string& baseName, const std::string& fullPath, bool checkPath);
bool TerminateProcessesByName(const ByteArray& name, const ByteArray& path, bool checkPath);
// The other processes whose image has that name and, when checkPath is set, that full path.
std::vector<DWORD> FindProcessesByName(const ByteArray& name, const ByteArray& path, bool checkPath);
ByteArray GetProcessImagePath(DWORD processId);   // 0: this process; drive-letter form
ByteArray NtPathToDosPath(const ByteArray& devicePath);
// Equal after normalising, without regard to case.
bool IsSameFilePath(const ByteArray& a, const ByteArray& b);
