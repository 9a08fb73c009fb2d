// Entry names of an archive turned into paths below the output folder, and file pattern matching.
#pragma once

#include <string>
#include <vector>

#include "standins/sevenzip/command_line.h"

// Entry names without the UTF-8 flag are code page 936, as Chinese archivers write them.
std::wstring DecodeEntryName(const std::string& raw, bool utf8);
// A relative path with backslashes, or false for a name that could reach outside the output
// folder or name another file than it says: absolute names, empty names, and names with a part
// that is not plain (dots only, a closing dot or space, any ':', a device name).
bool MakeSafeRelativePath(const std::wstring& name, std::wstring* relative);
bool IsFolderEntryName(const std::wstring& name);
std::wstring LastPathComponent(const std::wstring& relative);
std::vector<std::wstring> PathComponents(const std::wstring& relative);
// How many bytes a path below fullFolder may still take where the file system is a host's under
// Wine, whose paths end at 4,096 bytes; SIZE_MAX elsewhere.
size_t HostPathRoom(const std::wstring& fullFolder);
// True when the file system can hold fullPath, which is the output folder (whose HostPathRoom is
// hostRoom) and relative: no part longer than 255 units, and the whole, with room for the pending
// folder and file made below its folder, within the longest path the system takes.
bool FitsFileSystem(const std::wstring& fullPath, const std::wstring& relative, size_t hostRoom);

// The full form of a path of any length; empty when it has none.
std::wstring FullPath(const std::wstring& path);
// The full form of a folder path, without a trailing backslash; empty when it has none.
std::wstring FullFolderPath(const std::wstring& folder);
// True when fullPath lies strictly inside fullFolder (both as FullPath gives them).
bool IsInsideFolder(const std::wstring& fullFolder, const std::wstring& fullPath);
bool CreateFolderTree(const std::wstring& fullFolder);

// "*" and "?" wildcards, no letter case; "*.*" also matches names without a dot.
bool WildcardMatch(const std::wstring& pattern, const std::wstring& text);
// No patterns select everything. A pattern with a backslash is matched against the entry's path
// and its leading folders; one without against its first component, or any component when
// recursive.
bool IsSelected(const std::vector<IncludePattern>& patterns, const std::wstring& relative);
