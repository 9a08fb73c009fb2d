#include "converter/run_leftovers.h"

#include "converter/page_swap.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/pending_file.h"
#include "foundation/text.h"

namespace {

constexpr char kPrefix[] = "qhx";
constexpr char kSuffix[] = ".tmp";
constexpr size_t kUniqueDigits = 8, kIdDigits = 8, kStartDigits = 16;

ULONGLONG StartOf(HANDLE process) {
  FILETIME created{}, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::wstring Hex(ULONGLONG value, size_t digits) {
  std::wstring hex(digits, L'0');
  for (size_t i = digits; i-- > 0; value >>= 4) hex[i] = L"0123456789ABCDEF"[value & 0xF];
  return hex;
}

// Upper-case hex digits only, as Hex writes them.
bool ReadHex(const std::string& text, size_t at, size_t digits, ULONGLONG* value) {
  *value = 0;
  for (size_t i = at; i < at + digits; ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    *value = (*value << 4) | static_cast<ULONGLONG>(digit);
  }
  return true;
}

std::wstring WidePath(const std::string& path) { return AsWide(AnsiToUtf16(path)); }

// A work folder of a run that has ended is first taken over under a name of this run, so that a
// second converter mending the same folder at the same moment finds it gone and leaves it; its
// swap, if any, is then settled and the folder deleted. One whose swap cannot be settled stays
// for a later run.
void MendWorkFolder(const std::string& outputFolder, const std::string& name) {
  std::wstring folder = WidePath(outputFolder);
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  std::wstring taken = OwnedPendingName(folder);
  if (!MoveFileW(SystemPath(folder + L"\\" + WidePath(name)).c_str(), SystemPath(taken).c_str())) return;
  std::wstring own = taken.substr(taken.rfind(L'\\') + 1);
  std::string work = outputFolder + std::string(own.begin(), own.end());   // our names are ASCII
  if (SettlePageSwap(outputFolder, work)) DeleteFolderTree(work);
}

}  // namespace

RunOwner ThisRunOwner() {
  static const RunOwner owner{GetCurrentProcessId(), StartOf(GetCurrentProcess())};
  return owner;
}

std::wstring OwnedPendingName(const std::wstring& fullFolder) {
  std::wstring name = NextPendingName(fullFolder);
  RunOwner owner = ThisRunOwner();
  std::wstring mark = L"-" + Hex(owner.processId, kIdDigits) + L"-" + Hex(owner.started, kStartDigits);
  return name.insert(name.size() - (sizeof kSuffix - 1), mark);
}

bool ReadRunOwner(const std::string& fileName, RunOwner* owner) {
  const size_t prefix = sizeof kPrefix - 1, suffix = sizeof kSuffix - 1;
  const size_t idAt = prefix + kUniqueDigits + 1, startAt = idAt + kIdDigits + 1;
  if (fileName.size() != startAt + kStartDigits + suffix || fileName.compare(0, prefix, kPrefix) != 0 ||
      fileName.compare(startAt + kStartDigits, suffix, kSuffix) != 0 || fileName[idAt - 1] != '-' ||
      fileName[startAt - 1] != '-') {
    return false;
  }
  ULONGLONG unique = 0, id = 0, started = 0;
  if (!ReadHex(fileName, prefix, kUniqueDigits, &unique) || !ReadHex(fileName, idAt, kIdDigits, &id) ||
      !ReadHex(fileName, startAt, kStartDigits, &started)) {
    return false;
  }
  *owner = {static_cast<DWORD>(id), started};
  return true;
}

bool RunOwnerGone(const RunOwner& owner) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, owner.processId));
  // No process has that id; any other refusal (a process of another user) may be the owner.
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
  // An ended process stays while someone holds a handle to it; an id is reused once none does.
  if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) return true;
  ULONGLONG started = StartOf(process.get());
  return started != 0 && started != owner.started;
}

void MendLeftovers(const std::string& outputFolder) {
  struct Leftover {
    std::string name;
    bool folder;
  };
  std::vector<Leftover> leftovers;
  WIN32_FIND_DATAW entry;
  UniqueFind search(FindFirstFileW(WidePath(outputFolder + "qhx*.tmp").c_str(), &entry));
  if (!search) return;
  do {
    std::string name = Utf16ToAnsi(WideTextToBytes(entry.cFileName));
    RunOwner owner;
    // A link is never ours: a run makes none.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !ReadRunOwner(name, &owner) ||
        owner == ThisRunOwner() || !RunOwnerGone(owner)) {
      continue;
    }
    leftovers.push_back({name, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(search.get(), &entry));
  search.reset();
  for (const Leftover& leftover : leftovers) {
    if (leftover.folder) {
      MendWorkFolder(outputFolder, leftover.name);
    } else {
      DeleteFileW(SystemPath(WidePath(outputFolder + leftover.name)).c_str());
    }
  }
}
