// remover.exe end to end: a fixture installation made with the setup routines, the install list
// written into a copy of the remover, and its question answered from here.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/files.h"
#include "foundation/handles.h"
#include "setup/package.h"
#include "setup/registry.h"
#include "setup/setup_cipher.h"
#include "setup/setup_settings.h"
#include "setup/shortcuts.h"
#include "setup/system_info.h"
#include "setup/uninstall_entry.h"
#include "tests/test_folder.h"

namespace {

constexpr int kLocalMachine = 3;
const std::string kProduct = QH_PRODUCT_NAME_TEXT;

std::wstring Wide(const std::string& text) { return AsWide(AnsiToUtf16(text)); }
std::string Ansi(const std::wstring& text) { return Utf16ToAnsi(WideTextToBytes(text.c_str())); }

std::string BesideTests(const std::string& name) {
  wchar_t own[MAX_PATH * 2];
  std::wstring path(own, GetModuleFileNameW(nullptr, own, ARRAYSIZE(own)));
  return Ansi(path.substr(0, path.rfind(L'\\') + 1)) + name;
}

bool Exists(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Copy(const std::string& from, const std::string& to) {
  return CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE) != FALSE;
}

UniqueHandle Start(const std::string& program) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  std::wstring commandLine = L"\"" + Wide(program) + L"\"";
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return {};
  }
  CloseHandle(info.hThread);
  return UniqueHandle(info.hProcess);
}

struct BoxSearch {
  DWORD processId;
  std::wstring title;
  HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t title[64] = {}, className[16] = {};
  GetWindowTextW(window, title, 64);
  GetClassNameW(window, className, 16);
  if (owner != search->processId || wcscmp(className, L"#32770") != 0 || search->title != title) return TRUE;
  search->found = window;
  return FALSE;
}

HWND WaitForBox(HANDLE process, const std::string& title) {
  BoxSearch search{GetProcessId(process), Wide(title), nullptr};
  for (int i = 0; i < 300 && !search.found && WaitForSingleObject(process, 0) == WAIT_TIMEOUT; ++i) {
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(20);
  }
  return search.found;
}

std::string BoxText(HWND box) {
  wchar_t text[256] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 256);
  return Ansi(text);
}

bool WaitGone(const std::string& path, int milliseconds) {
  for (int waited = 0; waited < milliseconds && Exists(path); waited += 50) Sleep(50);
  return !Exists(path);
}

std::wstring PendingDeletions() {
  UniqueHkey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ,
                    key.put()) != ERROR_SUCCESS) {
    return {};
  }
  std::vector<wchar_t> buffer(1 << 16, 0);
  DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS) {
    return {};
  }
  std::wstring all(buffer.data(), size / sizeof(wchar_t));
  std::replace(all.begin(), all.end(), L'\0', L'\n');
  CharLowerBuffW(all.data(), static_cast<DWORD>(all.size()));
  return all;
}

bool MarkedForRestart(const std::string& path) {
  std::wstring wanted = Wide(path);
  CharLowerBuffW(wanted.data(), static_cast<DWORD>(wanted.size()));
  return PendingDeletions().find(wanted) != std::wstring::npos;
}

// An installation as the installer leaves it, inside a test folder.
class Installation {
 public:
  Installation() {
    RegistryModuleInit();
    install_ = folder_ / "安装 %TEMP% 100%\\青禾";
    outside_ = "C:\\qh-remover-outside-" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateFolderPath(install_);
    CreateFolderPath(outside_);
  }
  ~Installation() {
    for (UniqueHandle* process : {&listedApp_, &otherApp_}) {
      if (*process) TerminateProcess(process->get(), 0);
      if (*process) WaitForSingleObject(process->get(), 5000);
    }
    locked_.reset();
    DeleteFolderTree(outside_);
    DeleteFileW(Wide(tempFile_).c_str());
    DeleteFileW(Wide(ProgramsShortcutPath(kProduct)).c_str());
    DeleteFileW(Wide(DesktopShortcutPath(kProduct)).c_str());
    RegDeleteKeyTree(kLocalMachine, UninstallKeyPath(kProduct, Is64BitWindows()));
  }

  void Make() {
    ASSERT_TRUE(Copy(BesideTests("remover.exe"), In("remover.exe")));
    ASSERT_TRUE(Copy(BesideTests("remover_app_testprog.exe"), In("qhapp.exe")));
    ASSERT_TRUE(Copy(BesideTests("remover_app_testprog.exe"), folder_.MakeFolder("other") + "\\qhapp.exe"));
    for (const char* name : {"data\\a.dat", "data\\sub\\b.dat", "bin\\tool.dll", "keep.txt", "locked.dat"}) {
      folder_.Write(In(name).substr(folder_.path().size()));
    }
    tempFile_ = GetTempFolder() + "qh-remover-" + std::to_string(GetCurrentProcessId()) + ".log";
    std::string marker = folder_.Write("outside-marker.txt");
    ASSERT_TRUE(Copy(marker, tempFile_));
    ASSERT_TRUE(Copy(marker, outside_ + "outside.txt"));

    // Where code without elevation may write: a bare "ping" or "cmd" in the self-deletion would run
    // one of these.
    plantedRan_ = folder_ / "planted-ran.txt";
    for (const char* name : {"ping.bat", "ping.cmd", "cmd.bat", "cmd.cmd"}) {
      folder_.Write(In(name).substr(folder_.path().size()), "@echo ran > \"" + plantedRan_ + "\"\r\n");
    }

    std::string list;
    for (const std::string& line : {In("remover.exe"), In("qhapp.exe"), In("data\\"), In("bin\\tool.dll"),
                                    In("locked.dat"), tempFile_, outside_ + "outside.txt",
                                    In("..\\..\\outside-marker.txt"), std::string("C:\\")}) {
      list += line + "\r\n";
    }
    ASSERT_EQ(UpdateExeResource(In("remover.exe"), "install", "list", 0, EncryptText(list, SetupPassword())), 1);

    InstallChoices choices;
    choices.installFolder = install_;
    choices.softname = kProduct;
    choices.softversion = "2.5";
    choices.mainfile = "qhapp.exe";
    choices.desktopShortcut = true;
    CreateShortcuts(choices);
    ASSERT_TRUE(WriteUninstallEntry(choices));

    listedApp_ = Start(In("qhapp.exe"));
    otherApp_ = Start(folder_ / "other\\qhapp.exe");
    ASSERT_TRUE(listedApp_ && otherApp_);
    WaitForInputIdle(listedApp_.get(), 2000);
    locked_.reset(CreateFileW(Wide(In("locked.dat")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr));
    ASSERT_TRUE(locked_);
  }

  std::string In(const std::string& name) const { return install_ + "\\" + name; }
  bool KeyExists() const { return RegKeyExists(kLocalMachine, UninstallKeyPath(kProduct, Is64BitWindows())) == 1; }
  bool ShortcutsExist() const { return Exists(ProgramsShortcutPath(kProduct)) && Exists(DesktopShortcutPath(kProduct)); }

  TestFolder folder_;
  std::string install_, outside_, tempFile_, plantedRan_;
  UniqueHandle listedApp_, otherApp_;
  UniqueFile locked_;
};

UniqueHandle StartRemover(const Installation& installation, HWND* question) {
  UniqueHandle remover = Start(installation.In("remover.exe"));
  if (!remover) return {};
  *question = WaitForBox(remover.get(), "卸载提示");
  return remover;
}

// Both tests use the product's own uninstall key and shortcuts; CMake keeps them from running at
// the same time.
TEST(RemoverProgram, AnswerNoChangesNothing) {
  Installation installation;
  ASSERT_NO_FATAL_FAILURE(installation.Make());
  HWND question = nullptr;
  UniqueHandle remover = StartRemover(installation, &question);
  ASSERT_TRUE(remover);
  ASSERT_NE(question, nullptr) << "no question box";
  EXPECT_EQ(BoxText(question), "您确定要完全移除" + kProduct + "，及其所有的组件？");
  PostMessageW(question, WM_COMMAND, IDNO, 0);
  ASSERT_EQ(WaitForSingleObject(remover.get(), 5000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(remover.get(), &code);
  EXPECT_EQ(code, 0u);
  Sleep(300);
  for (const char* name : {"remover.exe", "qhapp.exe", "data\\a.dat", "bin\\tool.dll", "keep.txt"}) {
    EXPECT_TRUE(Exists(installation.In(name))) << name;
  }
  EXPECT_TRUE(installation.KeyExists());
  EXPECT_TRUE(installation.ShortcutsExist());
  EXPECT_EQ(WaitForSingleObject(installation.listedApp_.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(RemoverProgram, AnswerYesRemovesTheInstallation) {
  Installation installation;
  ASSERT_NO_FATAL_FAILURE(installation.Make());
  HWND question = nullptr;
  UniqueHandle remover = StartRemover(installation, &question);
  ASSERT_TRUE(remover);
  ASSERT_NE(question, nullptr) << "no question box";
  PostMessageW(question, WM_COMMAND, IDYES, 0);

  HWND success = WaitForBox(remover.get(), "提示信息");
  ASSERT_NE(success, nullptr);
  EXPECT_EQ(BoxText(success), kProduct + "卸载成功！");
  DWORD shown = GetTickCount();
  ASSERT_EQ(WaitForSingleObject(remover.get(), 8000), WAIT_OBJECT_0) << "the success box closes by itself";
  EXPECT_GE(GetTickCount() - shown, 2500u);

  EXPECT_TRUE(WaitGone(installation.In("remover.exe"), 5000)) << "the remover deletes itself last";
  Sleep(2500);   // the interpreter's ping after the deletion
  EXPECT_FALSE(Exists(installation.plantedRan_)) << "a program planted in the remover's folder ran";
  EXPECT_FALSE(installation.KeyExists());
  EXPECT_FALSE(Exists(ProgramsShortcutPath(kProduct)));
  EXPECT_FALSE(Exists(DesktopShortcutPath(kProduct)));
  EXPECT_EQ(WaitForSingleObject(installation.listedApp_.get(), 0), WAIT_OBJECT_0) << "the listed program is stopped";
  EXPECT_FALSE(Exists(installation.In("qhapp.exe")));
  EXPECT_EQ(WaitForSingleObject(installation.otherApp_.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the same program from another folder runs on";
  EXPECT_TRUE(Exists(installation.folder_ / "other\\qhapp.exe"));
  EXPECT_FALSE(Exists(installation.In("data")));
  EXPECT_FALSE(Exists(installation.In("bin"))) << "emptied parent folder";
  EXPECT_TRUE(Exists(installation.In("keep.txt"))) << "not listed";
  EXPECT_TRUE(Exists(installation.In("locked.dat")));
  EXPECT_TRUE(MarkedForRestart(installation.In("locked.dat")));
  EXPECT_FALSE(Exists(installation.tempFile_));
  EXPECT_TRUE(Exists(installation.outside_ + "outside.txt")) << "outside the remover's folders";
  EXPECT_TRUE(Exists(installation.folder_ / "outside-marker.txt")) << "reached through \"..\"";
  EXPECT_TRUE(Exists("C:\\windows\\system32"));
}

TEST(RemoverProgram, DeletesItselfOnceItsFileIsFreeAndMarksItselfForRestart) {
  TestFolder folder;
  std::string remover = folder / "P\\remover.exe";
  CreateFolderPath(folder / "P");
  ASSERT_TRUE(Copy(BesideTests("remover.exe"), remover));
  UniqueHandle process = Start(remover);
  ASSERT_TRUE(process);
  HWND question = WaitForBox(process.get(), "卸载提示");
  ASSERT_NE(question, nullptr);
  PostMessageW(question, WM_COMMAND, IDYES, 0);
  ASSERT_NE(WaitForBox(process.get(), "提示信息"), nullptr);
  // Held without delete sharing past the remover's end, as a virus scanner or the system might.
  UniqueFile held(CreateFileW(Wide(remover).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  ASSERT_EQ(WaitForSingleObject(process.get(), 8000), WAIT_OBJECT_0);
  EXPECT_TRUE(MarkedForRestart(remover));
  Sleep(2500);
  EXPECT_TRUE(Exists(remover)) << "in use: not yet deleted";
  held.reset();
  EXPECT_TRUE(WaitGone(remover, 10000)) << "deleted once free";
}

}  // namespace
