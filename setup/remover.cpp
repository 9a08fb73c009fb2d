#include "setup/remover.h"

#include <shlwapi.h>

#include <climits>

#include "foundation/handles.h"
#include "foundation/pending_file.h"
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

void MarkForDeletionAtRestart(const std::string& path) {
  MoveFileExW(ListedPath(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

void RemoveFolderLine(const std::string& line) {
  if (DeleteFolderTree(line) == 0) MarkForDeletionAtRestart(line);
}

void RemoveFileLine(const std::string& line) {
  if (DeleteFileAt(line)) return;
  TerminateProcessesOfFile(GetFileName(line, false), line, true);
  if (DeleteFileAt(line)) return;
  MarkForDeletionAtRestart(line);
}

}  // namespace

void InitRemoverGlobals() { RegistryRootTable.clear(); }

void ReleaseRemoverGlobals() { ReleaseRegistryRootTable(); }

int RemoverStartup() {
  InitRemoverGlobals();
  InitUtilityModule();
  RegistryModuleInit();
  RunRemoval();
  ReleaseRemoverGlobals();
  return 0;
}

std::string RemoverQuestion() { return std::string("您确定要完全移除") + RemoverProductName + "，及其所有的组件？"; }

void RunRemoval() {
  int answer = MessageBoxW(nullptr, Wide(RemoverQuestion()).c_str(), Wide("卸载提示").c_str(), kQuestionStyle);
  if (answer != IDYES) return;
  RemoveShortcutsAndEntry();
  RemoveListedPaths(ReadOwnInstallList(), OwnFilePath(), GetTempFolder());
  ShowMessageWithTimeout("提示信息", std::string(RemoverProductName) + "卸载成功！", kSuccessTimeout, MB_ICONINFORMATION);
  DeleteSelfAndExit();
}

void RemoveShortcutsAndEntry() {
  DeleteFileAt(ProgramsShortcutPath(RemoverProductName));
  DeleteFileAt(DesktopShortcutPath(RemoverProductName));
  RegDeleteKeyTree(kLocalMachine, UninstallKeyPath(RemoverProductName, Is64BitWindows()));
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
  std::string ownFolder = ownFile.substr(0, FindLastBackslash(ownFile) + 1);
  for (const std::string& line : lines) {
    if (!IsRemovablePath(line, ownFolder, tempFolder)) continue;
    // The remover's own file goes last, after the process has ended.
    if (IsSameFilePath(AnsiToUtf16(line, true), AnsiToUtf16(ownFile, true))) continue;
    if (EndsWithBackslash(line)) {
      RemoveFolderLine(line);
    } else {
      RemoveFileLine(line);
    }
    std::string parent = GetDirectoryPart(line);
    if (IsDirectoryEmpty(parent) == 1 && !IsSameFolder(parent, tempFolder) &&
        IsRemovablePath(parent, ownFolder, tempFolder)) {
      DeleteFolderTree(parent);
    }
  }
}

std::string OwnFilePath() { return OwnProgramPath(); }

int DeleteFileAt(const std::string& path) { return DeleteFileW(ListedPath(path).c_str()) ? 1 : 0; }

int IsDirectoryEmpty(const std::string& folder) {
  std::wstring wide = Wide(folder);
  if (wide.size() < MAX_PATH) return PathIsDirectoryEmptyW(wide.c_str()) ? 1 : 0;
  // PathIsDirectoryEmpty takes no longer paths: the same look at the folder's entries.
  while (!wide.empty() && wide.back() == L'\\') wide.pop_back();
  WIN32_FIND_DATAW entry;
  UniqueFind found(FindFirstFileW((SystemPath(wide) + L"\\*").c_str(), &entry));
  if (!found) return 0;
  do {
    if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0) return 0;
  } while (FindNextFileW(found.get(), &entry));
  return 1;
}

void ShowMessageWithTimeout(const std::string& caption, const std::string& text, UINT timeout, UINT style) {
  int timeoutMs = timeout > static_cast<UINT>(INT_MAX) ? INT_MAX : static_cast<int>(timeout);
  ShowSelfClosingMessageBox(GetActiveWindow(), text, caption, style, timeoutMs);
}
