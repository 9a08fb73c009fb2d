#include "foundation/attempt_folder.h"

#include <wincrypt.h>

#include "foundation/files.h"
#include "foundation/text.h"

namespace {

constexpr int kNameAttempts = 20;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring Wide(const std::string& text) { return AsWide(AnsiToUtf16(text)); }

// "qh" and 16 hexadecimal digits from the system's random source: nobody can have made that
// folder beforehand on purpose.
std::wstring RandomFolderName() {
  UniqueCryptProv provider;
  unsigned char bytes[8] = {};
  if (!CryptAcquireContextW(provider.put(), nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT) ||
      !CryptGenRandom(provider.get(), sizeof(bytes), bytes)) {
    return {};
  }
  std::wstring name = L"qh";
  for (unsigned char byte : bytes) {
    name += L"0123456789abcdef"[byte >> 4];
    name += L"0123456789abcdef"[byte & 15];
  }
  return name;
}

// The SHA-256 digest of a file's whole content read through the handle from its start; empty
// when it cannot be read.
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

}  // namespace

AttemptFolder::AttemptFolder(const std::string& parent) {
  std::string base = WithoutTrailingSeparators(parent, false);
  // The parent is taken as the system resolves it; what matters is that nothing below it could
  // have been prepared.
  UniqueFile above(CreateFileW(Wide(base).c_str(), FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!above) return;
  for (int attempt = 0; attempt < kNameAttempts && !folder_; ++attempt) {
    std::wstring name = RandomFolderName();
    if (name.empty()) return;
    // Made and opened in one step, so the folder held is the one made; no delete sharing, so it
    // cannot be renamed while it is held.
    folder_ = CreateInFolder(above.get(), name,
                             FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, EntryKind::kFolder);
    if (folder_) {
      path_ = base + "\\" + Utf16ToAnsi(WideTextToBytes(name.c_str()));
    } else if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) {
      return;
    }
  }
}

AttemptFolder::~AttemptFolder() {
  if (!folder_) return;
  for (Entry& entry : entries_) entry.file.reset();
  // The run's files, and whatever else came into the folder meanwhile (a started program may
  // leave files beside itself), all through handles.
  DeleteFolderContents(folder_.get());
  if (DeleteThroughHandle(folder_.get())) return;
  // A program still running keeps its file (Windows does not delete it): the run's files and the
  // folder go at the next restart.
  folder_.reset();
  std::wstring folder = Wide(path_);
  for (const Entry& entry : entries_) {
    MoveFileExW((folder + L"\\" + entry.name).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

HANDLE AttemptFolder::NewFile(const std::string& name) {
  if (!folder_ || Find(name)) return INVALID_HANDLE_VALUE;
  Entry entry;
  entry.name = Wide(name);
  entry.file = CreateInFolder(folder_.get(), entry.name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                              EntryKind::kFile);
  if (!entry.file) return INVALID_HANDLE_VALUE;
  entry.index = FileIndexOf(entry.file.get());
  entries_.push_back(std::move(entry));
  return entries_.back().file.get();
}

bool AttemptFolder::Start(const std::string& name) {
  Entry* entry = Find(name);
  if (!entry || !entry->file || entry->started) return false;
  std::string written = ContentDigest(entry->file.get());
  if (written.empty()) return false;
  // A program being started is opened by the system without write sharing, so the handle that
  // wrote it must go; the file is then opened again with no sharing but reading. Whatever
  // happened in between shows as another file or other content.
  entry->file.reset();
  entry->file = OpenInFolder(folder_.get(), entry->name, GENERIC_READ, FILE_SHARE_READ, EntryKind::kFile);
  if (!entry->file || FileIndexOf(entry->file.get()) != entry->index || ContentDigest(entry->file.get()) != written) {
    return false;
  }
  std::wstring program = Wide(path_) + L"\\" + entry->name;
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, Wide(path_).c_str(),
                      &startup, &info)) {
    return false;
  }
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);
  entry->started = true;
  return true;
}

AttemptFolder::Entry* AttemptFolder::Find(const std::string& name) {
  std::wstring wide = Wide(name);
  for (Entry& entry : entries_) {
    if (CompareStringOrdinal(entry.name.c_str(), -1, wide.c_str(), -1, TRUE) == CSTR_EQUAL) return &entry;
  }
  return nullptr;
}
