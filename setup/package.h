// Unpacking the product package into the install and temporary folders, and the install list the
// remover reads back: one mapped path per line, CR LF after each, "\" separators, folders ending
// in "\".
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "foundation/held_folder.h"
#include "foundation/text.h"

using PackageProgress = std::function<void(int percent)>;

// Where an entry goes: "{app}/" becomes the install folder + "\", "{tmp}/" the temporary folder.
// Empty when the name is refused: no leading placeholder, a part Windows would store under
// another name or open as a device (HasOnlyPlainNameParts), or a result that is not a plain full
// path inside (or at) one of the two folders.
std::string MapEntryName(const std::string& name, const std::string& installFolder, const std::string& tempFolder);
bool IsFolderItself(const std::string& path, const std::string& installFolder, const std::string& tempFolder);

// Unpacks the package, deletes it and returns the install list (empty when nothing was unpacked).
std::string ExtractPackage(const std::string& packagePath, const std::string& installFolder,
                           const PackageProgress& progress);
// Unpacks the package in a file the caller holds open (read access) and returns the install list;
// the file is the caller's to delete.
std::string ExtractPackage(HANDLE package, const std::string& installFolder, const PackageProgress& progress);
// Before the first file that goes into a folder is written: makes the folder of file (a full
// path) when it is missing and holds it, and keeps holding it only when the folder, as opened,
// lies in (or is) the install or the temporary folder. False, holding nothing, otherwise.
bool HoldFolderOf(const std::string& file, const std::string& installFolder, const std::string& tempFolder,
                  HeldFolder& parent);
// As ExtractPackage, then writes the enciphered list into installFolder\remover.exe.
std::string ExtractPackageAndWriteFileList(const std::string& packagePath, const std::string& installFolder,
                                           const PackageProgress& progress);

int UpdateExeResource(const std::string& path, const std::string& type, const std::string& name, WORD language,
                      const ByteArray& data);
