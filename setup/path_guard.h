// Checks that keep paths from an archive or a stored list inside the folders they belong to.
#pragma once

#include <string>

// The path with "/" read as "\" when it is a full drive path ("X:\...") that normalising leaves
// unchanged; empty for a relative, UNC or device path, a "." or ".." part, a ":" after the drive,
// trailing dots or spaces, or doubled separators.
std::wstring CanonicalPath(const std::string& path);
bool IsStrictlyInside(const std::string& path, const std::string& folder);
bool IsSameFolder(const std::string& path, const std::string& folder);
// A full path (as CanonicalPath accepts it) of a folder below a drive root.
bool IsFolderBelowRoot(const std::string& folder);
