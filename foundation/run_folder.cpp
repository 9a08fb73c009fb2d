#include "foundation/run_folder.h"

#include <wincrypt.h>

#include <memory>

#include "foundation/access_list.h"
#include "foundation/files.h"
#include "foundation/pending_file.h"
#include "foundation/process.h"
#include "foundation/text.h"

namespace {

constexpr int kNameAttempts = 20;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring Wide(const std::string& text) { return AsWide(AnsiToUtf16(text)); }

std::wstring Hex(const unsigned char* bytes, size_t count) {
  std::wstring hex;
  for (size_t i = 0; i < count; ++i) {
    hex += L"0123456789abcdef"[bytes[i] >> 4];
    hex += L"0123456789abcdef"[bytes[i] & 15];
  }
  return hex;
}

// "qh", this process's id in 8 hexadecimal digits, "-" and 16 more from the system's random
// source: nobody can have made that folder beforehand on purpose.
std::wstring RandomFolderName() {
  UniqueCryptProv provider;
  unsigned char bytes[8] = {};
  if (!CryptAcquireContextW(provider.put(), nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT) ||
      !CryptGenRandom(provider.get(), sizeof(bytes), bytes)) {
    return {};
  }
  DWORD id = GetCurrentProcessId();
  unsigned char idBytes[4] = {static_cast<unsigned char>(id >> 24), static_cast<unsigned char>(id >> 16),
                              static_cast<unsigned char>(id >> 8), static_cast<unsigned char>(id)};
  return L"qh" + Hex(idBytes, sizeof(idBytes)) + L"-" + Hex(bytes, sizeof(bytes));
}

// Sharing is recorded only for a handle with some data access: with FILE_LIST_DIRECTORY the
// missing FILE_SHARE_DELETE keeps everyone from renaming or deleting the folder. The handle takes
// no delete access itself: every other opener of the folder would then have to share deletion,
// and Wine's folder listing does not. Its access list may be read through it.
constexpr ACCESS_MASK kFolderHolding =
    FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;

}  // namespace

std::string SystemTempFolder() {
  wchar_t windows[MAX_PATH];
  UINT length = GetSystemWindowsDirectoryW(windows, ARRAYSIZE(windows));
  if (length == 0 || length >= ARRAYSIZE(windows)) return {};
  std::wstring folder(windows, length);
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return Utf16ToAnsi(WideTextToBytes((folder + L"\\Temp").c_str()));
}

std::string ContentDigest(HANDLE file) {
  LARGE_INTEGER start{};
  UniqueCryptProv provider;
  UniqueCryptHash hash;
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) ||
      !CryptAcquireContextW(provider.put(), nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT) ||
      !CryptCreateHash(provider.get(), CALG_SHA_256, 0, 0, hash.put())) {
    return {};
  }
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return {};
    if (read == 0) break;
    if (!CryptHashData(hash.get(), buffer.data(), read, 0)) return {};
  }
  std::string digest(32, '\0');
  DWORD size = static_cast<DWORD>(digest.size());
  if (!CryptGetHashParam(hash.get(), HP_HASHVAL, reinterpret_cast<BYTE*>(digest.data()), &size, 0)) return {};
  return digest;
}

RunFolder::RunFolder(RunFolderPlace place) : place_(place) {
  Make(place == RunFolderPlace::kProtected ? SystemTempFolder() : GetTempFolder());
}

RunFolder::RunFolder(const std::string& parent, RunFolderPlace place) : place_(place) { Make(parent); }

void RunFolder::Make(const std::string& parent) {
  std::string base = WithoutTrailingSeparators(parent, false);
  if (base.empty()) return;
  UniqueLocalMemory security;
  if (place_ == RunFolderPlace::kProtected) {
    security = AdministratorsOnlyFolderSecurity();
    if (!security) return;
  }
  // The parent is taken as the system resolves it; what matters is that nothing below it could
  // have been prepared.
  UniqueFile above(CreateFileW(Wide(base).c_str(), FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!above) return;
  for (int attempt = 0; attempt < kNameAttempts && !folder_; ++attempt) {
    std::wstring name = RandomFolderName();
    if (name.empty()) return;
    // Made and opened in one step, with its access list from the start, so the folder held is
    // the one made and nobody had a moment to open it.
    folder_ = CreateInFolder(above.get(), name, kFolderHolding, FILE_SHARE_READ | FILE_SHARE_WRITE, EntryKind::kFolder,
                             security.get());
    if (folder_) {
      index_ = FileIndexOf(folder_.get());
      path_ = base + "\\" + Utf16ToAnsi(WideTextToBytes(name.c_str()));
    } else if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) {
      return;
    }
  }
}

RunFolder::~RunFolder() {
  if (!folder_) return;
  for (Entry& entry : entries_) entry.file.reset();
  // The run's files, and whatever else came into the folder meanwhile (a started program may
  // leave files beside itself), all through handles.
  DeleteFolderContents(folder_.get());
  folder_.reset();
  // The folder itself through a handle that may delete it, opened only now (see kFolderHolding)
  // and only when it is still the folder made.
  UniqueFile removable(CreateFileW(SystemPath(Wide(path_)).c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (removable && FileIndexOf(removable.get()) == index_ && DeleteThroughHandle(removable.get())) return;
  removable.reset();
  // A program still running keeps its file (Windows does not delete it). In the protected folder
  // nobody without elevation can change the path: the run's files and the folder go at the next
  // restart. A folder others can write is left as it is.
  if (place_ != RunFolderPlace::kProtected) return;
  std::wstring folder = Wide(path_);
  for (const Entry& entry : entries_) {
    std::wstring file = folder + L"\\" + entry.name;
    if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
      MoveFileExW(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
  }
  MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

void RunFolder::HandOver() {
  entries_.clear();
  folder_.reset();
}

HANDLE RunFolder::NewFile(const std::string& name, RunFileUse use) {
  if (!folder_ || Find(name)) return INVALID_HANDLE_VALUE;
  Entry entry;
  entry.name = Wide(name);
  entry.use = use;
  if (use == RunFileUse::kReadBack) {
    // Opened by the system's own call, which alone makes a file that goes with its last handle;
    // the name is made new only inside the held folder.
    entry.file.reset(CreateFileW(SystemPath(Wide(path_) + L"\\" + entry.name).c_str(),
                                 GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  } else {
    entry.file = CreateInFolder(folder_.get(), entry.name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                EntryKind::kFile);
  }
  if (!entry.file) return INVALID_HANDLE_VALUE;
  entry.index = FileIndexOf(entry.file.get());
  entries_.push_back(std::move(entry));
  return entries_.back().file.get();
}

UniqueHandle RunFolder::StartProgram(const std::string& name, const std::wstring& arguments, HANDLE firstInherited,
                                     HANDLE secondInherited) {
  Entry* entry = Find(name);
  if (!entry || !entry->file || entry->use != RunFileUse::kProgram || entry->started) return {};
  std::string written = ContentDigest(entry->file.get());
  if (written.empty()) return {};
  // A program being started is opened by the system without write sharing, so the handle that
  // wrote it must go; the file is then opened again with no sharing but reading. Whatever
  // happened in between shows as another file or other content.
  entry->file.reset();
  entry->file = OpenInFolder(folder_.get(), entry->name, GENERIC_READ, FILE_SHARE_READ, EntryKind::kFile);
  if (!entry->file || FileIndexOf(entry->file.get()) != entry->index || ContentDigest(entry->file.get()) != written) {
    return {};
  }
  std::wstring program = Wide(path_) + L"\\" + entry->name;
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  std::unique_ptr<InheritedHandles> inherited;
  DWORD flags = 0;
  if (firstInherited) {
    inherited = std::make_unique<InheritedHandles>(firstInherited, secondInherited);
    if (!inherited->list()) return {};
    startup.lpAttributeList = inherited->list();
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, firstInherited ? TRUE : FALSE, flags,
                      nullptr, Wide(path_).c_str(), &startup.StartupInfo, &info)) {
    return {};
  }
  UniqueHandle thread(info.hThread);
  entry->started = true;
  return UniqueHandle(info.hProcess);
}

RunFolder::Entry* RunFolder::Find(const std::string& name) {
  std::wstring wide = Wide(name);
  for (Entry& entry : entries_) {
    if (CompareStringOrdinal(entry.name.c_str(), -1, wide.c_str(), -1, TRUE) == CSTR_EQUAL) return &entry;
  }
  return nullptr;
}
