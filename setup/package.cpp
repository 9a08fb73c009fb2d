#include "setup/package.h"

#include <set>

#include "foundation/archive_names.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/held_folder.h"
#include "setup/install_choices.h"
#include "setup/path_guard.h"
#include "setup/setup_cipher.h"
#include "setup/zip_reader.h"

namespace {

const std::string kAppPlaceholder = "{app}/";
const std::string kTmpPlaceholder = "{tmp}/";

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string SlashesToBackslashes(std::string text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsLeadByte936(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      ++i;
    } else if (text[i] == '/') {
      text[i] = '\\';
    }
  }
  return text;
}

// An open resource update that is thrown away unless committed.
void DiscardResourceUpdate(HANDLE update) noexcept { EndUpdateResourceW(update, TRUE); }
using UniqueResourceUpdate = UniqueOwner<HandleTraits<HANDLE, NullValue<HANDLE>, DiscardResourceUpdate>>;

// Resource compilers store string names in upper case and FindResource looks them up that way;
// a name stored in lower case would be found by some systems and not by others.
std::wstring ResourceNameOf(const std::string& text) {
  std::wstring name = AsWide(AnsiToUtf16(text));
  for (wchar_t& unit : name) {
    if (unit >= L'a' && unit <= L'z') unit = static_cast<wchar_t>(unit - L'a' + L'A');
  }
  return name;
}

bool HasControlCharacter(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

std::wstring FileParentOf(const std::string& path) {
  return std::wstring(AsWide(AnsiToUtf16(path.substr(0, FindLastBackslash(path)))));
}

// True when the entry wrote something that is the installer's own to remove later: a file it
// wrote, or a folder that was not there before (one that was may hold the user's files). Nothing
// is written through a link or junction on the way, which could lead the elevated installer's
// writes out of both folders. A file's folder is held (as long as the next files go there too)
// and checked as opened before the first of its files is written, so that the files after it
// need neither the path checks nor the making of the folder.
bool ExtractEntry(ZipReader& archive, int index, const std::string& path, const std::string& installFolder,
                  const std::string& tempFolder, HeldFolder& parent) {
  bool folder = EndsWithBackslash(path);
  if (!folder && parent.Holds(FileParentOf(path))) return archive.Extract(index, path, parent.PendingFolder());
  if (!IsFolderItself(path, installFolder, tempFolder) && !IsReallyInside(path, installFolder) &&
      !IsReallyInside(path, tempFolder)) {
    return false;
  }
  if (!folder) return HoldFolderOf(path, installFolder, tempFolder, parent) &&
                      archive.Extract(index, path, parent.PendingFolder());
  bool existed = IsDirectory(path) == 1;
  return archive.Extract(index, path) && !existed;
}

std::string ExtractFrom(ZipReader& archive, const std::string& installFolder, const PackageProgress& progress) {
  std::string tempFolder = GetTempFolder();
  std::string list;
  HeldFolder parent;
  // Names that differ only in letter case are one file or folder: it is listed once.
  std::set<std::wstring> listedPaths;
  int count = archive.EntryCount();
  for (int i = 1; i <= count; ++i) {
    std::string path = MapEntryName(archive.EntryName(i - 1), installFolder, tempFolder);
    bool listed = !path.empty() &&
                  ExtractEntry(archive, i - 1, SlashesToBackslashes(path), installFolder, tempFolder, parent);
    progress(static_cast<int>(static_cast<long long>(i) * 100 / count));
    if (listed && !IsFolderItself(path, installFolder, tempFolder) && listedPaths.insert(ComparablePath(path)).second) {
      list += path + "\r\n";
    }
  }
  return SlashesToBackslashes(list);
}

}  // namespace

std::string MapEntryName(const std::string& name, const std::string& installFolder, const std::string& tempFolder) {
  // Only names that start with a placeholder say where they go; anything else would land below
  // whatever the current folder happens to be.
  if (!StartsWith(name, kAppPlaceholder) && !StartsWith(name, kTmpPlaceholder)) return {};
  // A CR or LF would start a line of its own in the install list the remover works through.
  if (HasControlCharacter(name)) return {};
  // Every part as the file system stores it: no part of dots, closing dot or space, or device.
  if (!HasOnlyPlainNameParts(std::wstring(AsWide(AnsiToUtf16(name))))) return {};
  std::string path = name;
  ReplaceAll(path, kAppPlaceholder, WithoutTrailingSeparators(installFolder, true) + "\\");
  ReplaceAll(path, kTmpPlaceholder, tempFolder);
  std::string root = StartsWith(name, kAppPlaceholder) ? installFolder : tempFolder;
  return IsStrictlyInside(path, root) || IsSameFolder(path, root) ? path : std::string();
}

bool IsFolderItself(const std::string& path, const std::string& installFolder, const std::string& tempFolder) {
  return IsSameFolder(path, installFolder) || IsSameFolder(path, tempFolder);
}

bool HoldFolderOf(const std::string& file, const std::string& installFolder, const std::string& tempFolder,
                  HeldFolder& parent) {
  size_t slash = FindLastBackslash(file);
  if (slash == std::string::npos || CreateFolderPath(file.substr(0, slash + 1)) != 1 ||
      !parent.Hold(FileParentOf(file)) ||
      (!IsOpenFolderWithin(parent.handle(), installFolder) && !IsOpenFolderWithin(parent.handle(), tempFolder))) {
    parent.Release();
    return false;
  }
  return true;
}

std::string ExtractPackage(HANDLE package, const std::string& installFolder, const PackageProgress& progress) {
  progress(0);
  ZipReader archive;
  return archive.Open(package) ? ExtractFrom(archive, installFolder, progress) : std::string();
}

std::string ExtractPackage(const std::string& packagePath, const std::string& installFolder,
                           const PackageProgress& progress) {
  progress(0);
  std::string list;
  {
    ZipReader archive;
    if (archive.Open(packagePath)) list = ExtractFrom(archive, installFolder, progress);
  }
  DeleteFileW(std::wstring(AsWide(AnsiToUtf16(packagePath))).c_str());
  return list;
}

std::string ExtractPackageAndWriteFileList(const std::string& packagePath, const std::string& installFolder,
                                           const PackageProgress& progress) {
  std::string list = ExtractPackage(packagePath, installFolder, progress);
  ByteArray data = EncryptText(list, SetupPassword());
  UpdateExeResource(JoinPath(installFolder, "remover.exe"), "install", "list", 0, data);
  return list;
}

int UpdateExeResource(const std::string& path, const std::string& type, const std::string& name, WORD language,
                      const ByteArray& data) {
  UniqueResourceUpdate update(BeginUpdateResourceW(std::wstring(AsWide(AnsiToUtf16(path))).c_str(), FALSE));
  if (!update) return 0;
  std::wstring wideType = ResourceNameOf(type);
  std::wstring wideName = ResourceNameOf(name);
  void* bytes = data.empty() ? nullptr : const_cast<unsigned char*>(data.data());
  DWORD size = static_cast<DWORD>(data.size());
  if (!UpdateResourceW(update.get(), wideType.c_str(), wideName.c_str(), language, bytes, size)) return 0;
  return EndUpdateResourceW(update.release(), FALSE) ? 1 : 0;
}
