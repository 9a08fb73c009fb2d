#include "foundation/run_folder.h"

#include <utility>

#include "foundation/text.h"

namespace {

unsigned runFolderCounter = 0;

std::string Hex(unsigned value) {
  std::string hex(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) hex[i] = "0123456789abcdef"[value & 0xF];
  return hex;
}

// A name no run of this process used: another process, or a planted folder, may have it already,
// which CreateDirectory then refuses.
std::string NextRunFolderName() {
  return "qh" + Hex(GetCurrentProcessId()) + "-" + Hex(GetTickCount() + ++runFolderCounter);
}

std::wstring Wide(const std::string& path) { return AsWide(AnsiToUtf16(path)); }

}  // namespace

bool RunFolder::Make(const std::string& parent) {
  Remove();
  if (parent.empty()) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = parent + NextRunFolderName();
    if (!CreateDirectoryW(Wide(path).c_str(), nullptr)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return false;
    }
    // Without delete sharing nobody can rename the folder while it is held. The handle takes no
    // delete access itself: every other opener would then have to share deletion, and Wine's
    // folder listing does not. A link in its place (swapped in since it was made) is not followed.
    UniqueFile folder(CreateFileW(Wide(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!folder || !GetFileInformationByHandle(folder.get(), &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return false;
    }
    folder_ = std::move(folder);
    path_ = path + "\\";
    return true;
  }
  return false;
}

void RunFolder::Remove() {
  if (!folder_) return;
  folder_.reset();
  // Only an empty folder goes, or a link someone put in its place: nothing of anyone else's.
  RemoveDirectoryW(Wide(path_).c_str());
  path_.clear();
}

bool HeldRunFile::Create(const RunFolder& folder, const std::string& name) {
  Remove();
  if (!folder.made() || name.empty()) return false;
  std::string path = folder.path() + name;
  file_.reset(CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!file_) return false;
  path_ = path;
  return true;
}
