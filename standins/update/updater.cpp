#include "standins/update/updater.h"

#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/process.h"
#include "foundation/text.h"
#include "setup/process_stop.h"

const wchar_t kReplacedFolderName[] = L"tmp.old";

namespace {

constexpr DWORD kPollMs = 100;

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
bool IsFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsPlainFile(DWORD attributes) { return !IsFolder(attributes) && !IsLink(attributes); }

struct FolderEntry {
  std::wstring name;
  DWORD attributes;
};

// The folder's entries without "." and "..", read in full before anything in it changes.
std::vector<FolderEntry> ListFolder(const std::wstring& folder) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW found{};
  UniqueFind find(FindFirstFileExW((folder + L"*").c_str(), FindExInfoStandard, &found, FindExSearchNameMatch,
                                   nullptr, 0));
  if (!find) return entries;
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") entries.push_back({name, found.dwFileAttributes});
  } while (FindNextFileW(find.get(), &found));
  return entries;
}

// The attributes of the entry itself, from its folder's listing: GetFileAttributes may answer for
// a link's target instead. INVALID_FILE_ATTRIBUTES when there is none.
DWORD EntryAttributes(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  WIN32_FIND_DATAW found{};
  UniqueFind find(FindFirstFileW(path.c_str(), &found));
  return find ? found.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

bool IsPlainFolder(const std::wstring& folder) {
  DWORD attributes = EntryAttributes(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && IsFolder(attributes) && !IsLink(attributes);
}

// Renames a file to a place where nothing is. The old program image may stay in use for a moment
// after its process ended, so a refusal is tried again until retryMs have passed.
bool MoveWithRetry(const std::wstring& from, const std::wstring& to, DWORD retryMs) {
  DWORD start = GetTickCount();
  while (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    if (GetTickCount() - start >= retryMs) return false;
    Sleep(kPollMs);
  }
  return true;
}

std::wstring Hex(unsigned value) {
  std::wstring hex(8, L'0');
  for (int i = 7; i >= 0; --i, value >>= 4) hex[i] = L"0123456789ABCDEF"[value & 0xF];
  return hex;
}

// One update in progress: what has been put in place so far, so that all of it can go back.
class UpdateJournal {
 public:
  UpdateJournal(std::wstring replacedFolder, DWORD retryMs)
      : replacedFolder_(std::move(replacedFolder)), retryMs_(retryMs), runTag_(Hex(GetTickCount())) {}

  bool MakeFolder(const std::wstring& folder) {
    if (!CreateDirectoryW(folder.c_str(), nullptr)) return false;
    madeFolders_.push_back(folder);
    return true;
  }

  // The old file renamed aside (read-only cleared first), then the new one moved in.
  bool Put(const UpdateFile& file) {
    Replaced replaced{&file, L"", EntryAttributes(file.target)};
    if (replaced.attributes != INVALID_FILE_ATTRIBUTES) {
      if (!IsPlainFile(replaced.attributes) || !HaveReplacedFolder()) return false;
      replaced.aside = replacedFolder_ + runTag_ + L"-" + std::to_wstring(done_.size() + 1) + L".old";
      if ((replaced.attributes & FILE_ATTRIBUTE_READONLY) &&
          !SetFileAttributesW(file.target.c_str(), replaced.attributes & ~FILE_ATTRIBUTE_READONLY)) {
        return false;
      }
      if (!MoveWithRetry(file.target, replaced.aside, retryMs_)) {
        SetFileAttributesW(file.target.c_str(), replaced.attributes);
        return false;
      }
    }
    if (!MoveFileExW(file.source.c_str(), file.target.c_str(), MOVEFILE_WRITE_THROUGH)) {
      PutBack(replaced, false);
      return false;
    }
    done_.push_back(replaced);
    return true;
  }

  // Every new file back into the package and every old one back in its place, last first.
  void RollBack() {
    for (auto entry = done_.rbegin(); entry != done_.rend(); ++entry) PutBack(*entry, true);
    done_.clear();
    for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder) {
      RemoveDirectoryW(folder->c_str());
    }
    madeFolders_.clear();
    RemoveDirectoryW(replacedFolder_.c_str());
  }

  // The old files go; one still running (this updater) stays for the next start.
  void Finish() {
    for (const Replaced& entry : done_) {
      if (!entry.aside.empty()) DeleteFileW(entry.aside.c_str());
    }
    RemoveDirectoryW(replacedFolder_.c_str());
  }

 private:
  struct Replaced {
    const UpdateFile* file;
    std::wstring aside;   // where the old file waits; empty when there was none
    DWORD attributes;     // the old file's attributes; INVALID_FILE_ATTRIBUTES when there was none
  };

  bool HaveReplacedFolder() {
    DWORD attributes = EntryAttributes(replacedFolder_);
    if (attributes == INVALID_FILE_ATTRIBUTES) return CreateDirectoryW(replacedFolder_.c_str(), nullptr) != FALSE;
    return IsFolder(attributes) && !IsLink(attributes);
  }

  void PutBack(const Replaced& entry, bool newFileInPlace) {
    if (newFileInPlace) MoveFileExW(entry.file->target.c_str(), entry.file->source.c_str(), MOVEFILE_WRITE_THROUGH);
    if (entry.aside.empty()) return;
    MoveFileExW(entry.aside.c_str(), entry.file->target.c_str(), MOVEFILE_WRITE_THROUGH);
    SetFileAttributesW(entry.file->target.c_str(), entry.attributes);
  }

  std::wstring replacedFolder_;   // ends with "\"
  DWORD retryMs_;
  std::wstring runTag_;
  std::vector<std::wstring> madeFolders_;
  std::vector<Replaced> done_;
};

}  // namespace

bool WaitForConverterEnd(const std::wstring& folder, DWORD waitMs) {
  ByteArray name = WideTextToBytes(L"converter.exe");
  ByteArray path = WideTextToBytes((folder + L"converter.exe").c_str());
  DWORD start = GetTickCount();
  while (!FindProcessesByName(name, path, true).empty()) {
    if (GetTickCount() - start >= waitMs) return false;
    Sleep(kPollMs);
  }
  return true;
}

bool PlanUpdate(const std::wstring& from, const std::wstring& to, std::vector<UpdateFile>& files,
                std::vector<std::wstring>& folders) {
  for (const FolderEntry& entry : ListFolder(from)) {
    std::wstring source = from + entry.name;
    std::wstring target = to + entry.name;
    DWORD existing = EntryAttributes(target);
    if (IsLink(entry.attributes)) return false;
    if (IsFolder(entry.attributes)) {
      if (existing == INVALID_FILE_ATTRIBUTES) {
        folders.push_back(target);
      } else if (!IsFolder(existing) || IsLink(existing)) {
        return false;
      }
      if (!PlanUpdate(source + L"\\", target + L"\\", files, folders)) return false;
    } else {
      if (existing != INVALID_FILE_ATTRIBUTES && !IsPlainFile(existing)) return false;
      files.push_back({source, target});
    }
  }
  return true;
}

bool ApplyUpdate(const std::vector<UpdateFile>& files, const std::vector<std::wstring>& folders,
                 const std::wstring& replacedFolder, DWORD retryMs) {
  UpdateJournal journal(replacedFolder, retryMs);
  bool complete = true;
  for (const std::wstring& folder : folders) {
    if (!(complete = journal.MakeFolder(folder))) break;
  }
  for (size_t i = 0; complete && i < files.size(); ++i) complete = journal.Put(files[i]);
  if (complete) {
    journal.Finish();
  } else {
    journal.RollBack();
  }
  return complete;
}

void RemoveReplacedFiles(const std::wstring& replacedFolder) {
  DWORD attributes = EntryAttributes(replacedFolder);
  if (attributes == INVALID_FILE_ATTRIBUTES || !IsFolder(attributes) || IsLink(attributes)) return;
  for (const FolderEntry& entry : ListFolder(replacedFolder)) {
    std::wstring path = replacedFolder + entry.name;
    if (!IsPlainFile(entry.attributes)) continue;
    if (entry.attributes & FILE_ATTRIBUTE_READONLY) {
      SetFileAttributesW(path.c_str(), entry.attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    DeleteFileW(path.c_str());
  }
  RemoveDirectoryW(replacedFolder.c_str());
}

UpdateOutcome RunUpdate(const UpdateSettings& settings) {
  if (!WaitForConverterEnd(settings.folder, settings.waitMs)) return UpdateOutcome::kProgramStillRunning;
  std::wstring replaced = settings.folder + kReplacedFolderName + L"\\";
  RemoveReplacedFiles(replaced);
  std::wstring tmp = settings.folder + L"tmp\\";
  std::vector<UpdateFile> files;
  std::vector<std::wstring> folders;
  bool applied = IsPlainFolder(tmp) && PlanUpdate(tmp, settings.folder, files, folders) &&
                 ApplyUpdate(files, folders, replaced, settings.retryMs);
  // Emptied by a complete update; after a failed one the package goes too, leaving the folder
  // as it was before, and the next update brings its own.
  DeleteFolderTree(Utf16ToAnsi(WideTextToBytes(tmp.c_str())));
  std::string converter = Utf16ToAnsi(WideTextToBytes((settings.folder + L"converter.exe").c_str()));
  bool started = RunFile(converter) != 0;
  if (!applied) return UpdateOutcome::kFilesNotMoved;
  return started ? UpdateOutcome::kDone : UpdateOutcome::kProgramNotStarted;
}

std::string UpdateOutcomeText(UpdateOutcome outcome) {
  switch (outcome) {
    case UpdateOutcome::kDone: return "";
    case UpdateOutcome::kProgramStillRunning: return "程序仍在运行，无法完成更新。请关闭程序后重新更新。";
    case UpdateOutcome::kFilesNotMoved:
      return "更新文件未能全部替换，已恢复原来的版本。请关闭正在使用本程序文件的程序后重新更新。";
    case UpdateOutcome::kProgramNotStarted: return "更新已完成，但程序未能启动，请手动启动。";
  }
  return "";
}
