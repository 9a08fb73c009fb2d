#include "setup/remover.h"

#include <shellapi.h>

#include <climits>
#include <cstdint>
#include <cwchar>
#include <vector>

#include "foundation/access_list.h"
#include "foundation/handles.h"
#include "foundation/own_image.h"
#include "foundation/pending_file.h"
#include "foundation/run_folder.h"
#include "foundation/timed_message_box.h"
#include "setup/path_guard.h"
#include "setup/process_stop.h"
#include "setup/registry.h"
#include "setup/setup_cipher.h"
#include "setup/setup_settings.h"
#include "setup/shortcuts.h"
#include "setup/system_info.h"
#include "setup/uninstall_entry.h"

const char RemoverProductName[41] = QH_PRODUCT_NAME_TEXT;

namespace {

constexpr int kLocalMachine = 3;
constexpr UINT kQuestionStyle = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
constexpr UINT kSuccessTimeout = 3000;

std::wstring Wide(const std::string& text) { return AsWide(AnsiToUtf16(text)); }

// Listed paths are full paths of any length, as the installer wrote them.
std::wstring ListedPath(const std::string& path) { return SystemPath(Wide(path)); }

// The system deletes by path at the next restart, with its own rights: only where no folder above
// the path can be changed without elevation (below Program Files, say). In a folder others can
// write the path is left as it is: by then it could lead anywhere.
void MarkForDeletionAtRestart(const std::string& path) {
  if (!IsOutOfReachWithoutElevation(path)) return;
  MoveFileExW(ListedPath(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

constexpr wchar_t kContinueRemoval[] = L"/continue-removal";
constexpr int kOriginalDeleteAttempts = 50;
constexpr char kCopyName[] = "remover.exe";

// A handle value as written on the copy's command line; false for anything else.
bool ReadHandleValue(const wchar_t* text, HANDLE* value) {
  if (!text || *text < L'0' || *text > L'9') return false;
  wchar_t* end = nullptr;
  unsigned long long number = wcstoull(text, &end, 10);
  if (*end != L'\0' || number == 0 || number > static_cast<unsigned long long>(UINTPTR_MAX)) return false;
  *value = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(number));
  return true;
}

std::wstring HandleValue(HANDLE handle) { return std::to_wstring(reinterpret_cast<uintptr_t>(handle)); }

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The copy's checks on the remover's file: a plain file, the one its path names now (opened as
// itself), with exactly the copy's own content.
bool IsOriginalFile(const RemovalHandover& handover) {
  BY_HANDLE_FILE_INFORMATION held, named;
  if (!GetFileInformationByHandle(handover.file.get(), &held) ||
      (held.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    return false;
  }
  UniqueFile byPath(CreateFileW(ListedPath(handover.originalFile).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!byPath || !GetFileInformationByHandle(byPath.get(), &named) || !SameFile(held, named)) return false;
  UniqueFile own(CreateFileW(Wide(OwnFilePath()).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr));
  std::string ownDigest = own ? ContentDigest(own.get()) : std::string();
  return !ownDigest.empty() && ContentDigest(handover.file.get()) == ownDigest;
}

// Copies everything from the file's start through its handle.
bool CopyContent(HANDLE from, HANDLE to) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(from, start, nullptr, FILE_BEGIN)) return false;
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return false;
    if (read == 0) return true;
    if (!WriteAllTo(to, buffer.data(), read)) return false;
  }
}

void ShowSuccess() {
  ShowMessageWithTimeout("提示信息", std::string(RemoverProductName) + "卸载成功！", kSuccessTimeout, MB_ICONINFORMATION);
}

void ShowUnconfirmedFile() {
  MessageBoxW(nullptr, Wide("无法确认卸载程序自身的文件，卸载未进行。").c_str(), Wide("提示信息").c_str(),
              MB_OK | MB_ICONERROR);
}

void RemoveFolderLine(const HeldTree& tree, const std::wstring& relative, const std::string& line) {
  if (!tree.Delete(relative, EntryKind::kFolder)) MarkForDeletionAtRestart(line);
}

void RemoveFileLine(const HeldTree& tree, const std::wstring& relative, const std::string& line) {
  if (tree.Delete(relative, EntryKind::kFile)) return;
  TerminateProcessesOfFile(GetFileName(line, false), line, true);
  if (tree.Delete(relative, EntryKind::kFile)) return;
  MarkForDeletionAtRestart(line);
}

// The folder a listed path's deletion may have emptied: a file's own folder, or a folder line's
// folder itself when it could not be deleted with its content; empty for the held folder itself.
std::wstring EmptiedFolderOf(const std::wstring& relative, bool folderLine) {
  std::wstring path = relative;
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  if (folderLine) return path;
  size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::string WithClosingBackslash(std::string folder) {
  if (!folder.empty() && !EndsWithBackslash(folder)) folder += '\\';
  return folder;
}

}  // namespace

void InitRemoverGlobals() { RegistryRootTable.clear(); }

void ReleaseRemoverGlobals() { ReleaseRegistryRootTable(); }

int RemoverStartup() {
  InitRemoverGlobals();
  InitUtilityModule();
  RegistryModuleInit();
  RemovalHandover handover;
  if (ReadRemovalHandover(GetCommandLineW(), &handover)) {
    RunRemovalAsCopy(handover);
  } else {
    RunRemoval();
  }
  ReleaseRemoverGlobals();
  return 0;
}

std::string RemoverQuestion() { return std::string("您确定要完全移除") + RemoverProductName + "，及其所有的组件？"; }

void RunRemoval() {
  // Held before anything is shown: while the question waits, the file could otherwise be renamed
  // and another program put in its place, and that program would be copied and started.
  UniqueFile self = HoldOwnProgramFile(FILE_WRITE_ATTRIBUTES | DELETE);
  if (!self) {
    ShowUnconfirmedFile();
    return;
  }
  int answer = MessageBoxW(nullptr, Wide(RemoverQuestion()).c_str(), Wide("卸载提示").c_str(), kQuestionStyle);
  if (answer != IDYES) return;
  if (StartRemovalCopy(self.get())) return;
  RemoveInstallation(OwnFilePath());
  ShowSuccess();
}

bool ReadRemovalHandover(const wchar_t* commandLine, RemovalHandover* handover) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
  if (!arguments) return false;
  UniqueLocalMemory owned(arguments);
  HANDLE process = nullptr, file = nullptr;
  if (count != 5 || wcscmp(arguments[1], kContinueRemoval) != 0 || !ReadHandleValue(arguments[2], &process) ||
      !ReadHandleValue(arguments[3], &file)) {
    return false;
  }
  // Only a process other than this one, and a file on a disk.
  DWORD id = GetProcessId(process);
  if (id == 0 || id == GetCurrentProcessId() || GetFileType(file) != FILE_TYPE_DISK) return false;
  handover->original.reset(process);
  handover->file.reset(file);
  handover->originalFile = Utf16ToAnsi(WideTextToBytes(arguments[4]));
  return !handover->originalFile.empty();
}

bool StartRemovalCopy(HANDLE ownFile) {
  std::string own = OwnFilePath();
  UniqueHandle process;
  if (own.empty() || !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), process.put(),
                                      SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0)) {
    return false;
  }
  RunFolder folder(RunFolderPlace::kProtected);
  HANDLE copy = folder.NewFile(kCopyName, RunFileUse::kProgram);
  if (copy == INVALID_HANDLE_VALUE || !CopyContent(ownFile, copy)) return false;
  // The copy deletes the remover's file through this handle: inherited by the copy alone.
  if (!SetHandleInformation(ownFile, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return false;
  std::wstring arguments = std::wstring(kContinueRemoval) + L" " + HandleValue(process.get()) + L" " +
                           HandleValue(ownFile) + L" \"" + Wide(own) + L"\"";
  bool started = static_cast<bool>(folder.StartProgram(kCopyName, arguments, process.get(), ownFile));
  SetHandleInformation(ownFile, HANDLE_FLAG_INHERIT, 0);
  if (!started) return false;
  folder.HandOver();
  return true;
}

void RunRemovalAsCopy(RemovalHandover& handover) {
  WaitForSingleObject(handover.original.get(), INFINITE);
  handover.original.reset();
  if (!IsOriginalFile(handover)) return;
  // Held before the first deletion, so that the install folder cannot be swapped for a link
  // while the copy works in it.
  RemovalFolders folders;
  HoldRemovalFolders(handover.originalFile, GetTempFolder(), &folders);
  FILE_BASIC_INFO basic{};   // times left at 0: unchanged
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(handover.file.get(), FileBasicInfo, &basic, sizeof(basic));
  // The system may let go of a program's file a moment after its process has ended.
  for (int attempt = 0; attempt < kOriginalDeleteAttempts && !DeleteThroughHandle(handover.file.get()); ++attempt) {
    Sleep(100);
  }
  handover.file.reset();
  RemoveInstallation(handover.originalFile, folders);
  folders.own.Release();
  folders.temp.Release();
  ShowSuccess();
  DeleteSelfAndExit();
}

void HoldRemovalFolders(const std::string& ownFile, const std::string& tempFolder, RemovalFolders* folders) {
  folders->ownFolder = ownFile.substr(0, FindLastBackslash(ownFile) + 1);
  folders->tempFolder = WithClosingBackslash(tempFolder);
  if (IsFolderBelowRoot(folders->ownFolder)) folders->own.Hold(folders->ownFolder);
  if (IsFolderBelowRoot(folders->tempFolder)) folders->temp.Hold(folders->tempFolder);
}

void RemoveInstallation(const std::string& originalFile) {
  RemovalFolders folders;
  HoldRemovalFolders(originalFile, GetTempFolder(), &folders);
  RemoveInstallation(originalFile, folders);
}

void RemoveInstallation(const std::string& originalFile, const RemovalFolders& folders) {
  RemoveShortcutsAndEntry();
  RemoveListedPaths(ReadOwnInstallList(), originalFile, folders);
}

void RemoveShortcutsAndEntry() {
  std::string name = std::string(RemoverProductName) + ".lnk";
  DeleteShortcutIn(GetSpecialFolderPath(6), name);
  DeleteShortcutIn(GetSpecialFolderPath(3), name);
  RegDeleteKeyTree(kLocalMachine, UninstallKeyPath(RemoverProductName, Is64BitWindows()));
}

bool DeleteShortcutIn(const std::string& folder, const std::string& name) {
  HeldTree tree;
  return tree.Hold(folder) && tree.Delete(Wide(name), EntryKind::kFile);
}

TextArray SplitInstallList(const std::string& text) {
  TextArray lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TextArray ReadOwnInstallList() {
  return SplitInstallList(DecryptToText(LoadResourceBytes("list", "install"), SetupPassword()));
}

bool IsRemovablePath(const std::string& path, const std::string& ownFolder, const std::string& tempFolder) {
  return (IsFolderBelowRoot(ownFolder) && IsReallyInside(path, ownFolder)) ||
         (IsFolderBelowRoot(tempFolder) && IsReallyInside(path, tempFolder));
}

void RemoveListedPaths(const TextArray& lines, const std::string& ownFile, const std::string& tempFolder) {
  RemovalFolders folders;
  HoldRemovalFolders(ownFile, tempFolder, &folders);
  RemoveListedPaths(lines, ownFile, folders);
}

void RemoveListedPaths(const TextArray& lines, const std::string& ownFile, const RemovalFolders& folders) {
  for (const std::string& line : lines) {
    if (!IsRemovablePath(line, folders.ownFolder, folders.tempFolder)) continue;
    // The remover's own file goes last, after the process has ended.
    if (IsSameFilePath(AnsiToUtf16(line, true), AnsiToUtf16(ownFile, true))) continue;
    const HeldTree* tree = nullptr;
    std::wstring relative;
    for (const HeldTree* held : {&folders.own, &folders.temp}) {
      relative = held->RelativePathOf(line);
      if (!relative.empty()) {
        tree = held;
        break;
      }
    }
    if (!tree) continue;
    bool folderLine = EndsWithBackslash(line);
    if (folderLine) {
      RemoveFolderLine(*tree, relative, line);
    } else {
      RemoveFileLine(*tree, relative, line);
    }
    std::wstring emptied = EmptiedFolderOf(relative, folderLine);
    if (!emptied.empty()) tree->DeleteIfEmpty(emptied);
  }
}

std::string OwnFilePath() { return OwnProgramPath(); }

void ShowMessageWithTimeout(const std::string& caption, const std::string& text, UINT timeout, UINT style) {
  int timeoutMs = timeout > static_cast<UINT>(INT_MAX) ? INT_MAX : static_cast<int>(timeout);
  ShowSelfClosingMessageBox(GetActiveWindow(), text, caption, style, timeoutMs);
}
