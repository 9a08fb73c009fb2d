#include "setup/package.h"

#include <functional>
#include <set>

#include "foundation/archive_names.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/held_tree.h"
#include "foundation/pending_file.h"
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

std::wstring Wide(const std::string& text) { return AsWide(AnsiToUtf16(text)); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int kNameAttempts = 100;

// A fresh pending name ("qhx", 8 hexadecimal digits, ".tmp") for an entry of a held folder.
std::wstring PendingName() { return NextPendingName(std::wstring()).substr(1); }

// A new entry of a fresh pending name inside the open folder.
UniqueFile CreatePending(HANDLE folder, ACCESS_MASK access, DWORD share, EntryKind kind) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    UniqueFile made = CreateInFolder(folder, PendingName(), access, share, kind);
    if (made || GetLastError() != ERROR_FILE_EXISTS) return made;
  }
  return {};
}

bool SetAttributesOf(HANDLE file, DWORD attributes) {
  FILE_BASIC_INFO basic{};   // times left at 0: unchanged
  basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof(basic)) != FALSE;
}

// Holds fullFolder, made first where missing: each missing folder is made inside the nearest
// folder above it that exists, held, so that no folder is made through a link on the way. A
// folder right below a drive root or a share is made by its path: nothing above it can be swapped.
bool HoldMaking(HeldTree& tree, const std::wstring& fullFolder) {
  if (tree.Hold(fullFolder)) return true;
  if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) return false;
  std::wstring folder = fullFolder;
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  HeldTree above;
  size_t cut = folder.size();
  for (;;) {
    cut = folder.rfind(L'\\', cut - 1);
    if (cut == std::wstring::npos || cut == 0) return false;
    if (above.Hold(folder.substr(0, cut))) break;
    if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND &&
        GetLastError() != ERROR_BAD_PATHNAME) {
      return false;
    }
    if (GetLastError() == ERROR_BAD_PATHNAME) {
      // The root itself: the first folder below it is made by path.
      size_t first = folder.find(L'\\', cut + 1);
      std::wstring top = folder.substr(0, first);
      if (!CreateDirectoryW(SystemPath(top).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
      if (first == std::wstring::npos) return tree.Hold(folder);
      if (!above.Hold(top)) return false;
      cut = first;
      break;
    }
  }
  UniqueFile made = above.MakeFolders(folder.substr(cut + 1));
  return made && tree.Hold(folder) && FileIndexOf(made.get()) == FileIndexOf(tree.handle());
}

// The folder the current run of file entries goes into, held as a tree of its own once it was
// reached (and made) from its root, so that each of its files needs no walk from the root. Its
// pending files are made in a folder of their own below it: Wine looks for every new name through
// the whole folder it goes into, and a pending file made beside hundreds of finished ones made
// each entry cost several such searches.
class EntryFolder {
 public:
  EntryFolder() = default;
  ~EntryFolder() { Release(); }
  EntryFolder(const EntryFolder&) = delete;
  EntryFolder& operator=(const EntryFolder&) = delete;

  bool Holds(const HeldTree& root, const std::wstring& relative) const {
    return root_ == &root && relative_ == relative && folder_.held();
  }

  // relative: the folder below root ("" for root itself), made where missing.
  bool Hold(const HeldTree& root, const std::wstring& relative) {
    Release();
    if (relative.empty()) {
      if (!folder_.Hold(root.path()) || FileIndexOf(folder_.handle()) != FileIndexOf(root.handle())) return Failed();
    } else {
      UniqueFile made = root.MakeFolders(relative);
      // The folder stays held by made until it is held again here: nothing can take its place.
      if (!made || !folder_.Hold(root.path() + L"\\" + relative) ||
          FileIndexOf(made.get()) != FileIndexOf(folder_.handle())) {
        return Failed();
      }
    }
    pending_ = CreatePending(folder_.handle(), DELETE | FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_TRAVERSE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, EntryKind::kFolder);
    if (!pending_) return Failed();
    root_ = &root;
    relative_ = relative;
    return true;
  }

  // A new file called name in the folder, its content written by fill and its attributes given:
  // written as a pending file and moved into place, over an earlier file of that name. False,
  // leaving no file of its own and an earlier one as it was, when any step fails.
  bool Place(const std::wstring& name, const std::function<bool(HANDLE file, DWORD* attributes)>& fill) {
    UniqueFile file = CreatePending(pending_.get(), GENERIC_WRITE | DELETE, 0, EntryKind::kFile);
    if (!file) return false;
    DWORD attributes = 0;
    // A new file has the archive attribute already; setting it again costs a call per file.
    bool placed = fill(file.get(), &attributes) &&
                  (!(attributes & ~FILE_ATTRIBUTE_ARCHIVE) || SetAttributesOf(file.get(), attributes)) &&
                  MoveOver(file.get(), name);
    if (!placed) {
      // A read-only file cannot be deleted.
      SetAttributesOf(file.get(), FILE_ATTRIBUTE_NORMAL);
      DeleteThroughHandle(file.get());
    }
    return placed;
  }

  void Release() {
    // Empty by then: every pending file was moved into place or deleted.
    if (pending_) DeleteThroughHandle(pending_.get());
    pending_.reset();
    folder_.Release();
    root_ = nullptr;
    relative_.clear();
  }

 private:
  bool Failed() {
    Release();
    return false;
  }

  bool MoveOver(HANDLE file, const std::wstring& name) {
    if (folder_.MoveInto(file, name, true)) return true;
    if (GetLastError() != ERROR_ACCESS_DENIED) return false;
    // A read-only file left by an earlier install refuses to be replaced. Cleared only then: under
    // Wine the attempt on a name that is not there searches the whole folder.
    UniqueFile old = folder_.Open(name, FILE_WRITE_ATTRIBUTES, kShareAll, EntryKind::kFile);
    BY_HANDLE_FILE_INFORMATION info;
    if (!old || !GetFileInformationByHandle(old.get(), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ||
        !SetAttributesOf(old.get(), info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY)) {
      return false;
    }
    old.reset();
    return folder_.MoveInto(file, name, true);
  }

  const HeldTree* root_ = nullptr;
  std::wstring relative_;
  HeldTree folder_;
  UniqueFile pending_;
};

bool IsSameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

const wchar_t kRemoverName[] = L"remover.exe";

// One unpacking run: the two folders held from its first entry to its last write.
class Unpacking {
 public:
  Unpacking(const std::string& installFolder, const std::string& stagingFolder)
      : installFolder_(installFolder), tempFolder_(GetTempFolder()), stagingFolder_(stagingFolder) {
    HoldMaking(install_, Wide(installFolder));
    temp_.Hold(Wide(tempFolder_));
  }

  std::string Run(ZipReader& archive, const PackageProgress& progress) {
    std::string list;
    // Names that differ only in letter case are one file or folder: it is listed once.
    std::set<std::wstring> listedPaths;
    int count = archive.EntryCount();
    for (int i = 1; i <= count; ++i) {
      std::string name = archive.EntryName(i - 1);
      std::string path = SlashesToBackslashes(MapEntryName(name, installFolder_, tempFolder_));
      bool listed = !path.empty() && Extract(archive, i - 1, path, StartsWith(name, kAppPlaceholder) ? install_ : temp_);
      progress(static_cast<int>(static_cast<long long>(i) * 100 / count));
      if (listed && listedPaths.insert(ComparablePath(path)).second) list += path + "\r\n";
    }
    return list;
  }

  // The staged remover, with the list written into it, moved into the install folder.
  void PlaceRemover(const std::string& list) {
    if (staged_.empty()) return;
    std::string staged = Utf16ToAnsi(WideTextToBytes(staged_.c_str()));
    ByteArray bytes;
    if (!UpdateExeResource(staged, "install", "list", 0, EncryptText(list, SetupPassword())) ||
        !ReadFileBytes(staged, &bytes)) {
      return;
    }
    if (!folder_.Holds(install_, std::wstring()) && !folder_.Hold(install_, std::wstring())) return;
    folder_.Place(kRemoverName, [&](HANDLE file, DWORD* attributes) {
      *attributes = stagedAttributes_;
      return WriteAllTo(file, bytes.data(), bytes.size());
    });
  }

 private:
  // True when the entry wrote something that is the installer's own to remove later: a file it
  // wrote, or a folder that was not there before (one that was may hold the user's files).
  bool Extract(ZipReader& archive, int index, const std::string& path, const HeldTree& root) {
    if (IsFolderItself(path, installFolder_, tempFolder_)) return false;
    std::wstring relative = root.RelativePathOf(Wide(path));
    if (relative.empty()) return false;
    if (relative.back() == L'\\') {
      bool existed = static_cast<bool>(root.Open(relative, FILE_READ_ATTRIBUTES, kShareAll, EntryKind::kFolder));
      return static_cast<bool>(root.MakeFolders(relative)) && !existed;
    }
    if (&root == &install_ && !stagingFolder_.empty() && IsSameName(relative, kRemoverName)) return Stage(archive, index);
    size_t slash = relative.rfind(L'\\');
    std::wstring folder = slash == std::wstring::npos ? std::wstring() : relative.substr(0, slash);
    std::wstring name = relative.substr(slash == std::wstring::npos ? 0 : slash + 1);
    if (!folder_.Holds(root, folder) && !folder_.Hold(root, folder)) return false;
    return folder_.Place(name, [&](HANDLE file, DWORD* attributes) { return archive.ExtractTo(index, file, attributes); });
  }

  // The remover goes into the staging folder first; its list is written there once known.
  bool Stage(ZipReader& archive, int index) {
    std::wstring staged = Wide(WithoutTrailingSeparators(stagingFolder_, false)) + L"\\" + kRemoverName;
    UniqueFile file(CreateFileW(SystemPath(staged).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    if (!archive.ExtractTo(index, file.get(), &stagedAttributes_)) {
      file.reset();
      DeleteFileW(SystemPath(staged).c_str());
      return false;
    }
    staged_ = staged;
    return true;
  }

  std::string installFolder_;
  std::string tempFolder_;
  std::string stagingFolder_;
  HeldTree install_;
  HeldTree temp_;
  EntryFolder folder_;
  std::wstring staged_;
  DWORD stagedAttributes_ = 0;
};

std::string ExtractFrom(HANDLE package, const std::string& installFolder, const std::string& stagingFolder,
                        const PackageProgress& progress) {
  progress(0);
  ZipReader archive;
  if (!archive.Open(package)) return {};
  Unpacking unpacking(installFolder, stagingFolder);
  std::string list = unpacking.Run(archive, progress);
  unpacking.PlaceRemover(list);
  return list;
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

std::string ExtractPackage(HANDLE package, const std::string& installFolder, const PackageProgress& progress) {
  return ExtractFrom(package, installFolder, std::string(), progress);
}

std::string ExtractPackage(const std::string& packagePath, const std::string& installFolder,
                           const PackageProgress& progress) {
  std::string list;
  {
    UniqueFile package(CreateFileW(Wide(packagePath).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    list = package ? ExtractFrom(package.get(), installFolder, std::string(), progress) : std::string();
    if (!package) progress(0);
  }
  DeleteFileW(Wide(packagePath).c_str());
  return list;
}

std::string ExtractPackageAndWriteFileList(HANDLE package, const std::string& installFolder,
                                           const std::string& stagingFolder, const PackageProgress& progress) {
  return ExtractFrom(package, installFolder, stagingFolder, progress);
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
