#include "standins/sevenzip/folder_chain.h"

#include <winternl.h>

#include "foundation/pending_file.h"

namespace {

constexpr ACCESS_MASK kLevelAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
// Without delete sharing no one else can delete or rename a level while it is held.
constexpr ULONG kLevelSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Opens (or, with disposition FILE_OPEN_IF, makes) the folder name inside the open folder parent,
// a link in its place not followed.
NTSTATUS OpenRelative(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG sharing,
                      ULONG disposition, ULONG options, UniqueFile* opened, ULONG_PTR* outcome) {
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.c_str());
  text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, parent, nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE handle = nullptr;
  NTSTATUS result = NtCreateFile(&handle, access, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, sharing,
                                 disposition, options | FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, nullptr, 0);
  if (result < 0) return result;
  opened->reset(handle);
  if (outcome) *outcome = status.Information;
  return result;
}

// Only the attributes are asked for: under Wine the full information also works out the file's
// name, which costs as much as the folder's depth.
bool IsPlainFolder(HANDLE opened) {
  FILE_BASIC_INFO info;
  return GetFileInformationByHandleEx(opened, FileBasicInfo, &info, sizeof(info)) &&
         (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

bool FolderChain::Start(const std::wstring& fullRoot) {
  Release();
  root_.reset(CreateFileW(SystemPath(fullRoot).c_str(), kLevelAccess, kLevelSharing, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  realRoot_ = root_ ? FinalPathOf(root_.get()) : std::wstring();
  return !realRoot_.empty();
}

bool FolderChain::Reach(const std::vector<std::wstring>& parts) {
  made_ = 0;
  size_t common = 0;
  while (common < levels_.size() && common < parts.size() && levels_[common].name == parts[common]) ++common;
  levels_.resize(common);
  if (!root_) return false;
  for (size_t i = common; i < parts.size(); ++i) {
    UniqueFile opened;
    ULONG_PTR outcome = 0;
    if (OpenRelative(Parent(i), parts[i], kLevelAccess, kLevelSharing, FILE_OPEN_IF, FILE_SYNCHRONOUS_IO_NONALERT,
                     &opened, &outcome) < 0) {
      Undo();
      return false;
    }
    bool made = outcome == FILE_CREATED;
    levels_.push_back({parts[i], std::move(opened)});
    if (made) ++made_;
    if (!IsPlainFolder(levels_.back().handle.get())) {
      Undo();
      return false;
    }
  }
  // One look at the deepest new level covers the ones above it.
  if (common < parts.size() && !IsFinalPathWithin(FinalPathOf(levels_.back().handle.get()), realRoot_)) {
    Undo();
    return false;
  }
  return true;
}

void FolderChain::Undo() {
  for (; made_ > 0 && !levels_.empty(); --made_) {
    std::wstring name = std::move(levels_.back().name);
    levels_.pop_back();
    // Removed when the handle closes, and only if it is empty by then.
    UniqueFile removed;
    OpenRelative(Parent(levels_.size()), name, DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                 FILE_OPEN, FILE_DELETE_ON_CLOSE | FILE_SYNCHRONOUS_IO_NONALERT, &removed, nullptr);
  }
  made_ = 0;
}

void FolderChain::Release() {
  levels_.clear();
  root_.reset();
  realRoot_.clear();
  made_ = 0;
}
