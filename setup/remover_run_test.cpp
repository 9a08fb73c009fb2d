// remover.exe end to end: a fixture installation made with the setup routines, the install list
// written into a copy of the remover, and its question answered from here.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/run_folder.h"
#include "setup/package.h"
#include "setup/registry.h"
#include "setup/setup_cipher.h"
#include "setup/setup_settings.h"
#include "setup/shortcuts.h"
#include "setup/system_info.h"
#include "setup/uninstall_entry.h"
#include "tests/folder_link.h"
#include "tests/test_folder.h"
#include "tests/wait_until.h"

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

struct Started {
  UniqueHandle process;
  UniqueHandle thread;   // its first thread, to resume one started suspended
};

Started StartProgram(const std::string& program, DWORD flags = 0) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  std::wstring commandLine = L"\"" + Wide(program) + L"\"";
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                      &info)) {
    return {};
  }
  return Started{UniqueHandle(info.hProcess), UniqueHandle(info.hThread)};
}

UniqueHandle Start(const std::string& program) { return std::move(StartProgram(program).process); }

// remover.exe copied to the path given and started there (with flags), telling the planted test
// program where to write its log should it ever run.
Started StartRemoverCopy(const std::string& remover, const std::string& plantedLog, DWORD flags = 0) {
  CreateFolderPath(GetDirectoryPart(remover));
  if (!Copy(BesideTests("remover.exe"), remover)) return {};
  SetEnvironmentVariableW(L"QH_PLANTED_LOG", Wide(plantedLog).c_str());
  Started started = StartProgram(remover, flags);
  SetEnvironmentVariableW(L"QH_PLANTED_LOG", nullptr);
  return started;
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
  WaitWhileItWorks(process, [&] {
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  });
  return search.found;
}

// The remover's copy, started from a run folder in the system's temporary folder, and the box it
// shows.
struct RemoverCopy {
  HWND box = nullptr;
  UniqueHandle process;
  std::string file, folder;
};

std::string ImageOf(HANDLE process) {
  wchar_t path[MAX_PATH * 2];
  DWORD size = ARRAYSIZE(path);
  return QueryFullProcessImageNameW(process, 0, path, &size) ? Ansi(std::wstring(path, size)) : std::string();
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.size() >= start.size() &&
         CompareStringOrdinal(Wide(text.substr(0, start.size())).c_str(), -1, Wide(start).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The copy the remover (process id original) started, once it shows the box: found first as the
// remover's child, so that its box is seen as soon as it appears.
RemoverCopy WaitForCopyBox(DWORD original, const std::string& title) {
  RemoverCopy copy;
  std::string temp = SystemTempFolder() + "\\";
  for (int i = 0; i < 500 && !copy.process; ++i) {
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = snapshot && Process32FirstW(snapshot.get(), &entry); more && !copy.process;
         more = Process32NextW(snapshot.get(), &entry)) {
      if (entry.th32ParentProcessID != original || _wcsicmp(entry.szExeFile, L"remover.exe") != 0) continue;
      UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
      std::string image = process ? ImageOf(process.get()) : std::string();
      if (image.empty() || !StartsWith(image, temp)) continue;
      copy.process = std::move(process);
      copy.file = image;
      copy.folder = image.substr(0, FindLastBackslash(image));
    }
    if (!copy.process) Sleep(20);
  }
  if (!copy.process) return copy;
  BoxSearch search{GetProcessId(copy.process.get()), Wide(title), nullptr};
  for (int i = 0; i < 1000 && !search.found && WaitForSingleObject(copy.process.get(), 0) == WAIT_TIMEOUT; ++i) {
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(20);
  }
  copy.box = search.found;
  return copy;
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

// True when the restart list names the path, or with a folder anything in it.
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

// The tests use the product's own uninstall key and shortcuts, and look for the remover's copy by
// its box; CMake keeps them from running at the same time.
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
  ASSERT_EQ(WaitForSingleObject(remover.get(), 8000), WAIT_OBJECT_0) << "the remover hands over to its copy and ends";

  // The copy asks nothing again: its first box is the success box.
  RemoverCopy copy = WaitForCopyBox(GetProcessId(remover.get()), "提示信息");
  ASSERT_NE(copy.box, nullptr);
  EXPECT_EQ(BoxText(copy.box), kProduct + "卸载成功！");
  DWORD shown = GetTickCount();
  EXPECT_FALSE(Exists(installation.In("remover.exe"))) << "the copy deletes the remover's file first";
  ASSERT_EQ(WaitForSingleObject(copy.process.get(), 8000), WAIT_OBJECT_0) << "the success box closes by itself";
  EXPECT_GE(GetTickCount() - shown, 2500u);

  EXPECT_TRUE(WaitGone(copy.file, 5000)) << "the copy deletes itself last";
  EXPECT_TRUE(WaitGone(copy.folder, 5000)) << "and its run folder";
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
  EXPECT_TRUE(Exists(installation.install_)) << "the emptied install folder stays";
  // The install folder is one code without elevation may change: what is in use there stays, and
  // nothing of it is deleted at the next restart.
  EXPECT_FALSE(MarkedForRestart(installation.folder_.path().substr(0, installation.folder_.path().size() - 1)));
  EXPECT_FALSE(MarkedForRestart(copy.folder)) << "deleted already";
  EXPECT_FALSE(Exists(installation.tempFile_));
  EXPECT_TRUE(Exists(installation.outside_ + "outside.txt")) << "outside the remover's folders";
  EXPECT_TRUE(Exists(installation.folder_ / "outside-marker.txt")) << "reached through \"..\"";
  EXPECT_TRUE(Exists("C:\\windows\\system32"));
}

// A remover alone in a folder of the test, answered Yes; the copy that takes over.
RemoverCopy RemoveWithLoneRemover(const std::string& remover) {
  UniqueHandle process = Start(remover);
  if (!process) return {};
  HWND question = WaitForBox(process.get(), "卸载提示");
  if (!question) return {};
  PostMessageW(question, WM_COMMAND, IDYES, 0);
  if (WaitForSingleObject(process.get(), 8000) != WAIT_OBJECT_0) return {};
  return WaitForCopyBox(GetProcessId(process.get()), "提示信息");
}

TEST(RemoverProgram, TheCopyDeletesItselfAndItsFolderOnceFreeAndMarksNothingForRestart) {
  TestFolder folder;
  std::string remover = folder / "P\\remover.exe";
  CreateFolderPath(folder / "P");
  ASSERT_TRUE(Copy(BesideTests("remover.exe"), remover));
  RemoverCopy copy = RemoveWithLoneRemover(remover);
  ASSERT_NE(copy.box, nullptr);
  EXPECT_FALSE(Exists(remover));
  // Held without delete sharing past the copy's end, as a virus scanner or the system might.
  UniqueFile held(CreateFileW(Wide(copy.file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  ASSERT_EQ(WaitForSingleObject(copy.process.get(), 8000), WAIT_OBJECT_0);
  Sleep(2500);
  EXPECT_TRUE(Exists(copy.file)) << "in use: not yet deleted";
  EXPECT_FALSE(MarkedForRestart(copy.file)) << "the interpreter deletes it";
  EXPECT_FALSE(MarkedForRestart(remover));
  held.reset();
  EXPECT_TRUE(WaitGone(copy.file, 10000)) << "deleted once free";
  EXPECT_TRUE(WaitGone(copy.folder, 5000));
  EXPECT_TRUE(Exists(folder / "P")) << "the emptied install folder stays";
}

// After the remover has ended, code without elevation moves the install folder away and puts a
// link in its place that leads to another folder holding a file named as the remover (on Windows a
// junction to an object-manager folder whose symbolic link names any file). Nothing that happens
// after the remover's checks goes through it.
TEST(RemoverProgram, ALinkInPlaceOfTheInstallFolderLeadsTheLaterDeletionsNowhere) {
  TestFolder folder;
  std::string remover = folder / "P\\remover.exe";
  CreateFolderPath(folder / "P");
  ASSERT_TRUE(Copy(BesideTests("remover.exe"), remover));
  std::string victim = folder.Write("victim\\remover.exe", "someone else's file");
  RemoverCopy copy = RemoveWithLoneRemover(remover);
  ASSERT_NE(copy.box, nullptr);
  EXPECT_FALSE(Exists(remover));
  ASSERT_TRUE(MoveFileW(Wide(folder / "P").c_str(), Wide(folder / "P-moved").c_str()));
  FolderLink link(folder / "P", folder / "victim");
  ASSERT_TRUE(link.made());
  ASSERT_TRUE(Exists(remover)) << "the link leads to the victim";
  ASSERT_EQ(WaitForSingleObject(copy.process.get(), 8000), WAIT_OBJECT_0);
  EXPECT_TRUE(WaitGone(copy.folder, 8000));
  Sleep(1500);
  EXPECT_EQ(ReadWholeFile(victim), "someone else's file");
  EXPECT_FALSE(MarkedForRestart(victim));
  EXPECT_FALSE(MarkedForRestart(folder.path().substr(0, folder.path().size() - 1)));
}

// A remover a failed check left waiting on its box is ended with the test.
struct EndedAtLast {
  HANDLE process;
  ~EndedAtLast() {
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
  }
};

// Files named alike in an install folder P and in a victim folder that code without elevation
// could make P lead to; the remover in P (or in the victim) lists P's files, a big folder first
// so that its removal takes a while.
struct VictimSetup {
  TestFolder folder;
  std::string install = folder / "P";
  std::string victim = folder / "victim";
  const std::vector<std::string> names = {"a.txt", "data\\b.txt", "data\\sub\\c.txt", "bin\\tool.dll",
                                          "licenses\\one.txt", "licenses\\two.txt"};

  // The list names every file of names (and data\ as a folder) below P; written into the remover
  // copied to removerFolder. With filled, P is made with the files.
  void Make(const std::string& removerFolder, bool filled, bool bigFolder) {
    std::string list;
    if (bigFolder) {
      for (int i = 0; i < 800; ++i) folder.Write("P\\big\\f" + std::to_string(i) + ".txt");
      list += install + "\\big\\\r\n";
    }
    for (const std::string& name : names) {
      if (filled) folder.Write("P\\" + name, "installed");
      folder.Write("victim\\" + name, "someone else's");
      list += install + "\\" + name + "\r\n";
    }
    list += install + "\\data\\\r\n";
    CreateFolderPath(removerFolder);
    ASSERT_TRUE(Copy(BesideTests("remover.exe"), removerFolder + "\\remover.exe"));
    ASSERT_EQ(UpdateExeResource(removerFolder + "\\remover.exe", "install", "list", 0,
                                EncryptText(list, SetupPassword())),
              1);
  }
  // The victim's files that are not where they were, or not as they were.
  std::vector<std::string> VictimLosses() const {
    std::vector<std::string> lost;
    for (const std::string& name : names) {
      if (ReadWholeFile(victim + "\\" + name) != "someone else's") lost.push_back(name);
    }
    return lost;
  }
};

// The install folder is already a link when the remover starts: the user starts it through the
// link, and the list names paths below the link.
TEST(RemoverProgram, AnInstallFolderThatIsALinkLeadsNoDeletionElsewhere) {
  VictimSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Make(setup.victim, false, false));
  FolderLink link(setup.install, setup.victim);
  ASSERT_TRUE(link.made());
  ASSERT_TRUE(Exists(setup.install + "\\data\\sub\\c.txt")) << "the link leads to the victim";
  RemoverCopy copy = RemoveWithLoneRemover(setup.install + "\\remover.exe");
  ASSERT_NE(copy.box, nullptr);
  ASSERT_EQ(WaitForSingleObject(copy.process.get(), 8000), WAIT_OBJECT_0);
  EXPECT_EQ(setup.VictimLosses(), std::vector<std::string>{});
  EXPECT_TRUE(Exists(setup.victim + "\\data")) << "no emptied folder either";
}

// Code without elevation renames the install folder and puts a link to the victim in its place
// as soon as the copy has deleted the remover's file, while the copy is still removing.
TEST(RemoverProgram, TheInstallFolderSwappedDuringTheRemovalLeadsNoDeletionElsewhere) {
  VictimSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Make(setup.install, true, true));
  std::string remover = setup.install + "\\remover.exe";
  UniqueHandle process = Start(remover);
  ASSERT_TRUE(process);
  EndedAtLast ended{process.get()};
  HWND question = WaitForBox(process.get(), "卸载提示");
  ASSERT_NE(question, nullptr);
  PostMessageW(question, WM_COMMAND, IDYES, 0);
  ASSERT_EQ(WaitForSingleObject(process.get(), 8000), WAIT_OBJECT_0);
  for (int i = 0; i < 2000 && Exists(remover); ++i) Sleep(5);
  ASSERT_FALSE(Exists(remover)) << "the copy deletes the remover's file first";
  bool moved = MoveFileW(Wide(setup.install).c_str(), Wide(setup.folder / "P-moved").c_str()) != FALSE;
  std::unique_ptr<FolderLink> link;
  if (moved) link = std::make_unique<FolderLink>(setup.install, setup.victim);
  RemoverCopy copy = WaitForCopyBox(GetProcessId(process.get()), "提示信息");
  ASSERT_NE(copy.box, nullptr);
  ASSERT_EQ(WaitForSingleObject(copy.process.get(), 8000), WAIT_OBJECT_0);
  EXPECT_EQ(setup.VictimLosses(), std::vector<std::string>{});
  EXPECT_TRUE(Exists(setup.victim + "\\licenses")) << "no emptied folder either";
  std::string removed = moved ? setup.folder / "P-moved" : setup.install;
  EXPECT_FALSE(Exists(removed + "\\a.txt")) << "what was listed is removed where it was";
  EXPECT_FALSE(Exists(removed + "\\big"));
  EXPECT_TRUE(Exists(removed)) << "the emptied install folder stays";
}

// While the question shows, the remover's file is renamed (a running program's file may be) and
// another program put in its place: the copy the remover starts must be of itself.
TEST(RemoverProgram, AProgramPutInTheRemoversPlaceWhileItAsksNeverRuns) {
  TestFolder folder;
  std::string remover = folder / "P\\remover.exe";
  std::string log = folder / "planted.log";
  UniqueHandle process = std::move(StartRemoverCopy(remover, log).process);
  ASSERT_TRUE(process);
  EndedAtLast ended{process.get()};
  HWND question = WaitForBox(process.get(), "卸载提示");
  ASSERT_NE(question, nullptr);
  bool renamed = MoveFileW(Wide(remover).c_str(), Wide(folder / "P\\remover-old.exe").c_str()) != FALSE;
  if (renamed) {
    ASSERT_TRUE(Copy(BesideTests("planted_testprog.exe"), remover));
  }
  EXPECT_FALSE(renamed) << "the remover holds its own file";
  PostMessageW(question, WM_COMMAND, IDYES, 0);
  ASSERT_EQ(WaitForSingleObject(process.get(), 8000), WAIT_OBJECT_0);
  RemoverCopy copy = WaitForCopyBox(GetProcessId(process.get()), "提示信息");
  if (copy.process) WaitForSingleObject(copy.process.get(), 8000);
  EXPECT_FALSE(Exists(log)) << "the planted program ran: " << ReadWholeFile(log);
  EXPECT_NE(copy.box, nullptr) << "the remover's own copy removes";
}

// The file the remover runs from is replaced before the remover could hold it (started
// suspended here): it says so and starts nothing, not even its question.
TEST(RemoverProgram, ARemoverWhoseFileIsNoLongerItsImageStartsNothing) {
  TestFolder folder;
  std::string remover = folder / "P\\remover.exe";
  std::string log = folder / "planted.log";
  Started started = StartRemoverCopy(remover, log, CREATE_SUSPENDED);
  ASSERT_TRUE(started.process);
  UniqueHandle process = std::move(started.process);
  UniqueHandle thread = std::move(started.thread);
  EndedAtLast ended{process.get()};
  bool renamed = MoveFileW(Wide(remover).c_str(), Wide(folder / "P\\remover-old.exe").c_str()) != FALSE;
  if (!renamed) {
    TerminateProcess(process.get(), 0);
    GTEST_SKIP() << "the system does not let a started program's file be renamed";
  }
  ASSERT_TRUE(Copy(BesideTests("planted_testprog.exe"), remover));
  ResumeThread(thread.get());
  HWND box = WaitForBox(process.get(), "提示信息");
  ASSERT_NE(box, nullptr) << "no message";
  EXPECT_EQ(BoxText(box), "无法确认卸载程序自身的文件，卸载未进行。");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_EQ(WaitForSingleObject(process.get(), 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForBox(process.get(), "卸载提示"), nullptr);
  Sleep(500);
  EXPECT_FALSE(Exists(log)) << "the planted program ran";
  EXPECT_TRUE(Exists(remover));
  EXPECT_TRUE(Exists(folder / "P\\remover-old.exe"));
}

// The user's Desktop and Programs folders are the user's own: the user can make either a link to
// another folder that holds a file named like the shortcut, and that file stays. The bed's own
// folders are in use, so the user's shell folder settings are pointed at links instead; run
// alone, as every program of the bed reads them.
class RedirectedShellFolder {
 public:
  RedirectedShellFolder(const wchar_t* name, const std::string& to) : name_(name) {
    for (const wchar_t* key : kKeys) {
      UniqueHkey opened;
      Saved saved;
      if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ | KEY_SET_VALUE, opened.put()) != ERROR_SUCCESS) continue;
      DWORD size = sizeof(saved.data);
      saved.had = RegQueryValueExW(opened.get(), name, nullptr, &saved.type, reinterpret_cast<BYTE*>(saved.data),
                                   &size) == ERROR_SUCCESS;
      saved.size = size;
      saved_.push_back(saved);
      std::wstring value = Wide(to);
      RegSetValueExW(opened.get(), name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
  }
  ~RedirectedShellFolder() {
    size_t i = 0;
    for (const wchar_t* key : kKeys) {
      UniqueHkey opened;
      if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_SET_VALUE, opened.put()) != ERROR_SUCCESS) continue;
      const Saved& saved = saved_[i++];
      if (saved.had) {
        RegSetValueExW(opened.get(), name_, 0, saved.type, reinterpret_cast<const BYTE*>(saved.data), saved.size);
      } else {
        RegDeleteValueW(opened.get(), name_);
      }
    }
  }
  RedirectedShellFolder(const RedirectedShellFolder&) = delete;
  RedirectedShellFolder& operator=(const RedirectedShellFolder&) = delete;

 private:
  static constexpr const wchar_t* kKeys[] = {
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"};
  struct Saved {
    bool had = false;
    DWORD type = 0, size = 0;
    wchar_t data[MAX_PATH * 2] = {};
  };
  const wchar_t* name_;
  std::vector<Saved> saved_;
};

TEST(RemoverProgram, ALinkedDesktopOrProgramsFolderKeepsTheFileNamedLikeTheShortcut) {
  TestFolder folder;
  const std::string shortcut = kProduct + ".lnk";
  std::string remover = folder / "P\\remover.exe";
  CreateFolderPath(folder / "P");
  ASSERT_TRUE(Copy(BesideTests("remover.exe"), remover));
  for (const char* name : {"desktop", "programs"}) folder.Write(std::string("victim-") + name + "\\" + shortcut, "someone else's");
  FolderLink desktop(folder / "desktop", folder / "victim-desktop");
  FolderLink programs(folder / "programs", folder / "victim-programs");
  ASSERT_TRUE(desktop.made() && programs.made());
  RedirectedShellFolder desktopSetting(L"Desktop", folder / "desktop");
  RedirectedShellFolder programsSetting(L"Programs", folder / "programs");
  ASSERT_EQ(GetSpecialFolderPath(3), folder / "desktop\\");
  ASSERT_EQ(GetSpecialFolderPath(6), folder / "programs\\");
  ASSERT_TRUE(Exists(DesktopShortcutPath(kProduct))) << "the link leads to the victim";
  RemoverCopy copy = RemoveWithLoneRemover(remover);
  ASSERT_NE(copy.box, nullptr);
  ASSERT_EQ(WaitForSingleObject(copy.process.get(), 8000), WAIT_OBJECT_0);
  for (const char* name : {"desktop", "programs"}) {
    EXPECT_EQ(ReadWholeFile(folder / (std::string("victim-") + name + "\\" + shortcut)), "someone else's") << name;
  }
}

// A copy started by another process with handles of its own choosing: a process that has ended,
// and a file that is not the remover (other content, or a path that names another file). The
// copy changes nothing and shows nothing.
TEST(RemoverProgram, ACopyHandedAnotherFileChangesNothing) {
  TestFolder folder;
  std::string remover = folder / "P\\remover.exe";
  CreateFolderPath(folder / "P");
  ASSERT_TRUE(Copy(BesideTests("remover.exe"), remover));
  std::string sameContent = folder / "Q\\remover.exe";
  CreateFolderPath(folder / "Q");
  ASSERT_TRUE(Copy(BesideTests("remover.exe"), sameContent));
  std::string other = folder.Write("other.dat", "other");
  struct Case {
    const char* what;
    std::string held, named;
  } cases[] = {
      {"other content", other, other},
      {"the path names another file", sameContent, remover},
  };
  for (const Case& c : cases) {
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    UniqueFile file(CreateFileW(Wide(c.held).c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                &inheritable, OPEN_EXISTING, 0, nullptr));
    UniqueHandle ended = Start(BesideTests("remover_app_testprog.exe"));
    ASSERT_TRUE(file && ended) << c.what;
    TerminateProcess(ended.get(), 0);
    WaitForSingleObject(ended.get(), 5000);
    UniqueHandle original;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), ended.get(), GetCurrentProcess(), original.put(), SYNCHRONIZE |
                                PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0));
    std::wstring commandLine = L"\"" + Wide(remover) + L"\" /continue-removal " +
                               std::to_wstring(reinterpret_cast<uintptr_t>(original.get())) + L" " +
                               std::to_wstring(reinterpret_cast<uintptr_t>(file.get())) + L" \"" + Wide(c.named) +
                               L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
        << c.what;
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    EXPECT_EQ(WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0) << c.what;
    file.reset();
    EXPECT_TRUE(Exists(c.held)) << c.what;
    EXPECT_TRUE(Exists(remover)) << c.what;
    EXPECT_TRUE(Exists(sameContent)) << c.what;
  }
}

}  // namespace
