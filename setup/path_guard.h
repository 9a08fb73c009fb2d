// Checks that keep paths from an archive or a stored list inside the folders they belong to.
#pragma once

#include <windows.h>

#include <string>

// The path with "/" read as "\" when it is a full drive path ("X:\...") that normalising leaves
// unchanged; empty for a relative, UNC or device path, a "." or ".." part, a ":" after the drive,
// trailing dots or spaces, or doubled separators.
std::wstring CanonicalPath(const std::string& path);
// The form every spelling of one path shares: as CanonicalPath accepts it, without a closing "\",
// letters in lower case as Windows compares names; empty when CanonicalPath refuses the path.
std::wstring ComparablePath(const std::string& path);
bool IsStrictlyInside(const std::string& path, const std::string& folder);
bool IsSameFolder(const std::string& path, const std::string& folder);
// A full path (as CanonicalPath accepts it) of a folder below a drive root.
bool IsFolderBelowRoot(const std::string& folder);
// IsStrictlyInside, and so as the file system resolves it: no existing folder between folder and
// path's own name is a link or junction, and the deepest of them, resolved to its final path,
// lies inside folder's final path (or is it). Folders not made yet cannot lead elsewhere.
bool IsReallyInside(const std::string& path, const std::string& folder);
// True when the open folder, resolved to its final path, is folder (as CanonicalPath accepts it)
// or lies inside it, as folder resolves now.
bool IsOpenFolderWithin(HANDLE opened, const std::string& folder);
