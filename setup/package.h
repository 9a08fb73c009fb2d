// Unpacking the product package into the install and temporary folders, and the install list the
// remover reads back: one mapped path per line, CR LF after each, "\" separators, folders ending
// in "\".
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "foundation/text.h"

using PackageProgress = std::function<void(int percent)>;

// Where an entry goes: "{app}/" becomes the install folder + "\", "{tmp}/" the temporary folder.
// Empty when the name is refused: no leading placeholder, a part Windows would store under
// another name or open as a device (HasOnlyPlainNameParts), or a result that is not a plain full
// path inside (or at) one of the two folders.
std::string MapEntryName(const std::string& name, const std::string& installFolder, const std::string& tempFolder);
bool IsFolderItself(const std::string& path, const std::string& installFolder, const std::string& tempFolder);

// Every entry is written through the install and temporary folders held for the whole run
// (foundation/held_tree.h): each folder on the way reached from its held parent, never through
// a link, and each file written in a pending file below its held folder and moved into place
// through that folder's handle. The install folder, when missing, is made the same way inside the
// nearest folder above it that exists.
// Unpacks the package, deletes it and returns the install list (empty when nothing was unpacked).
std::string ExtractPackage(const std::string& packagePath, const std::string& installFolder,
                           const PackageProgress& progress);
// Unpacks the package in a file the caller holds open (read access) and returns the install list;
// the file is the caller's to delete.
std::string ExtractPackage(HANDLE package, const std::string& installFolder, const PackageProgress& progress);
// As ExtractPackage, and the enciphered list goes into the package's remover.exe (the one
// directly in the install folder) before that file is placed: it is unpacked into stagingFolder
// (a full path of the attempt's own folder, which only administrators can change), the list is
// written into it there, and it is then moved into the install folder through the held folder.
std::string ExtractPackageAndWriteFileList(HANDLE package, const std::string& installFolder,
                                           const std::string& stagingFolder, const PackageProgress& progress);

int UpdateExeResource(const std::string& path, const std::string& type, const std::string& name, WORD language,
                      const ByteArray& data);
