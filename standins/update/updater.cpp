#include "standins/update/updater.h"

#include <vector>

#include "foundation/handles.h"
#include "foundation/process.h"
#include "foundation/text.h"
#include "setup/process_stop.h"

namespace {

constexpr DWORD kPollMs = 100;

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
bool IsFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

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

// The old program image may stay in use for a moment after its process ended.
bool ReplaceFile(const std::wstring& from, const std::wstring& to, DWORD retryMs) {
  DWORD start = GetTickCount();
  while (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    if (GetTickCount() - start >= retryMs) return false;
    Sleep(kPollMs);
  }
  return true;
}

// The attributes of the entry itself, from its folder's listing: GetFileAttributes may answer for
// a link's target instead. INVALID_FILE_ATTRIBUTES when there is none.
DWORD EntryAttributes(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  WIN32_FIND_DATAW found{};
  UniqueFind find(FindFirstFileW(path.c_str(), &found));
  return find ? found.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

// A folder to move into: made when missing; an existing link or file there is refused.
bool PrepareTargetFolder(const std::wstring& folder) {
  DWORD attributes = EntryAttributes(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES) return CreateDirectoryW(folder.c_str(), nullptr) != FALSE;
  return IsFolder(attributes) && !IsLink(attributes);
}

bool IsPlainFolder(const std::wstring& folder) {
  DWORD attributes = EntryAttributes(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && IsFolder(attributes) && !IsLink(attributes);
}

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

bool MoveFolderContents(const std::wstring& from, const std::wstring& to, DWORD retryMs) {
  bool complete = true;
  for (const FolderEntry& entry : ListFolder(from)) {
    std::wstring source = from + entry.name;
    std::wstring target = to + entry.name;
    if (IsLink(entry.attributes)) {
      complete = false;
    } else if (IsFolder(entry.attributes)) {
      complete = PrepareTargetFolder(target) && MoveFolderContents(source + L"\\", target + L"\\", retryMs) &&
                 complete;
    } else {
      complete = ReplaceFile(source, target, retryMs) && complete;
    }
  }
  return complete;
}

bool RemoveEmptyFolderTree(const std::wstring& folder) {
  for (const FolderEntry& entry : ListFolder(folder)) {
    if (IsLink(entry.attributes) || !IsFolder(entry.attributes)) return false;
    if (!RemoveEmptyFolderTree(folder + entry.name + L"\\")) return false;
  }
  return RemoveDirectoryW(folder.c_str()) != FALSE;
}

UpdateOutcome RunUpdate(const UpdateSettings& settings) {
  if (!WaitForConverterEnd(settings.folder, settings.waitMs)) return UpdateOutcome::kProgramStillRunning;
  std::wstring tmp = settings.folder + L"tmp\\";
  if (!IsPlainFolder(tmp) || !MoveFolderContents(tmp, settings.folder, settings.retryMs) ||
      !RemoveEmptyFolderTree(tmp)) {
    return UpdateOutcome::kFilesNotMoved;
  }
  std::string converter = Utf16ToAnsi(WideTextToBytes((settings.folder + L"converter.exe").c_str()));
  return RunFile(converter) ? UpdateOutcome::kDone : UpdateOutcome::kProgramNotStarted;
}

std::string UpdateOutcomeText(UpdateOutcome outcome) {
  switch (outcome) {
    case UpdateOutcome::kDone: return "";
    case UpdateOutcome::kProgramStillRunning: return "程序仍在运行，无法完成更新。请关闭程序后重新更新。";
    case UpdateOutcome::kFilesNotMoved: return "更新文件未能全部替换，请重新下载更新。";
    case UpdateOutcome::kProgramNotStarted: return "更新已完成，但程序未能启动，请手动启动。";
  }
  return "";
}
