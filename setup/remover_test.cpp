#include "setup/remover.h"

#include <gtest/gtest.h>

#include "foundation/handles.h"
#include "setup/package.h"
#include "setup/process_stop.h"
#include "setup/registry.h"
#include "setup/setup_cipher.h"
#include "setup/setup_settings.h"
#include "setup/shortcuts.h"
#include "setup/system_info.h"
#include "setup/uninstall_entry.h"
#include "tests/folder_link.h"
#include "tests/test_folder.h"
#include "tests/test_zip.h"

namespace {

// Narrow text goes through AnsiToUtf16 and AsWide so the wide Win32 calls below get the same path
// the remover's own functions are given.
std::wstring Wide(const std::string& text) { return AsWide(AnsiToUtf16(text)); }

// Keeps the test executable's path up to and including its last backslash and appends name, so
// C:\build\tests.exe with "x.exe" gives C:\build\x.exe.
std::string BesideTests(const std::string& name) {
  wchar_t own[MAX_PATH * 2];
  // The length GetModuleFileNameW returns sizes the string, so the buffer's unused tail is not
  // included.
  std::wstring path(own, GetModuleFileNameW(nullptr, own, ARRAYSIZE(own)));
  return Utf16ToAnsi(WideTextToBytes((path.substr(0, path.rfind(L'\\') + 1)).c_str())) + name;
}

bool Copy(const std::string& from, const std::string& to) {
  return CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE) != FALSE;
}

bool Exists(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

UniqueHandle Start(const std::string& program) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // The path is quoted so that spaces in the test folder are not split into separate arguments.
  std::wstring commandLine = L"\"" + Wide(program) + L"\"";
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return {};
  }
  // Only the process handle is kept, owned by UniqueHandle; an empty handle is returned when
  // CreateProcessW fails.
  CloseHandle(info.hThread);
  return UniqueHandle(info.hProcess);
}

// A zero timeout only polls: WAIT_TIMEOUT means the process object is not yet signalled, so the
// process has not ended.
bool IsRunning(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

// Waits until the program has mapped its image, so that its file is in use.
void WaitUntilStarted(HANDLE process) {
  WaitForInputIdle(process, 2000);
  // WaitForInputIdle can return before the image is visible, so this also polls up to 100 times at
  // 20 ms, about two seconds, until GetProcessImagePath finds the process.
  for (int i = 0; i < 100 && GetProcessImagePath(GetProcessId(process)).empty(); ++i) Sleep(20);
}

// Entries are separated by CRLF, empty lines between them are dropped, a last entry without CRLF
// is still kept, and non-ASCII characters pass through unchanged.
TEST(RemoverList, SplitAtCrLf) {
  struct Case {
    std::string text;
    TextArray lines;
  } cases[] = {
      {"", {}},
      {"C:\\P\\a.exe\r\n", {"C:\\P\\a.exe"}},
      {"C:\\P\\a.exe\r\n\r\nC:\\P\\d\\\r\n", {"C:\\P\\a.exe", "C:\\P\\d\\"}},
      {"C:\\P\\a\r\nC:\\P\\b", {"C:\\P\\a", "C:\\P\\b"}},
      {"C:\\P\\青禾\r\n", {"C:\\P\\青禾"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitInstallList(c.text), c.lines) << c.text;
}

// A path is removable only when it lies strictly below the own folder or the temporary folder,
// ignoring letter case; the folders themselves, drive roots, relative and UNC paths, climbing out
// with "..", a sibling whose name merely starts with P, and an alternate data stream are all
// refused.
TEST(RemoverList, OnlyPathsInsideTheOwnOrTemporaryFolder) {
  struct Case {
    const char* path;
    bool removable;
  } cases[] = {
      {"C:\\P\\app.exe", true},      {"C:\\P\\data\\", true},      {"c:\\p\\DATA\\x", true},
      {"C:\\T\\setup.log", true},    {"C:\\P", false},             {"C:\\P\\", false},
      {"C:\\T\\", false},            {"C:\\", false},              {"C:\\P\\..\\Q\\x", false},
      {"C:\\P\\..\\", false},        {"C:\\Windows\\x", false},    {"\\\\srv\\share\\P\\x", false},
      {"P\\app.exe", false},         {"C:\\Px\\a", false},         {"C:\\P\\x:stream", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRemovablePath(c.path, "C:\\P\\", "C:\\T\\"), c.removable) << c.path;
  EXPECT_FALSE(IsRemovablePath("C:\\x", "C:\\", "C:\\T\\")) << "a remover in a drive root guards nothing there";
  // The same refusal holds when the temporary folder is the drive root.
  EXPECT_FALSE(IsRemovablePath("C:\\x", "C:\\P\\", "C:\\"));
}

// The confirmation question must embed the build's product name, and RemoverProductName must hold
// that name with a terminator at index 40.
TEST(RemoverQuestion, NamesTheProduct) {
  EXPECT_EQ(RemoverQuestion(), std::string("您确定要完全移除") + QH_PRODUCT_NAME_TEXT + "，及其所有的组件？");
  EXPECT_STREQ(RemoverProductName, QH_PRODUCT_NAME_TEXT);
  EXPECT_EQ(RemoverProductName[40], '\0');
}

// The command must name every program by its full path in the system folder, or be empty. A path
// is handed over only when the interpreter reads it literally inside quotes: & ^ ( ) ! do nothing
// there, and a %NAME% it does not know stays as written. A known variable, a %~ or %i sequence of
// the loop, a doubled % or the =C: form would be replaced, so those cases expect an empty string.
TEST(RemoverSelfDelete, EveryProgramByItsFullPathInTheSystemFolder) {
  wchar_t system[MAX_PATH];
  std::string folder = Utf16ToAnsi(WideTextToBytes(std::wstring(system, GetSystemDirectoryW(system, MAX_PATH)).c_str()));
  EXPECT_EQ(SystemFolder(), folder);
  EXPECT_EQ(SystemCommandInterpreter(), folder + "\\cmd.exe");
  // A fixed system folder for building the expected strings, independent of the machine's real
  // one.
  const std::string sys = "C:\\Windows\\system32";
  const std::string loop = "/d /v:off /c (for /l %i in (1,1,30) do (if exist ";
  const std::string ping = " & \"C:\\Windows\\system32\\PING.EXE\" -n 2 127.0.0.1)))";
  struct Case {
    std::string own;
    bool handedOver;
  } cases[] = {
      {"C:\\P\\remover.exe", true},
      {"D:\\卸载 & 程序^(1)\\a!x!.exe", true},
      {"C:\\安装 %TEMP% 100%\\青禾\\remover.exe", true},   // a variable the interpreter is not given
      {"C:\\a%PATH%b\\remover.exe", false},
      {"C:\\a%systemroot%\\remover.exe", false},
      {"C:\\a%CD:~0,2%\\remover.exe", false},
      {"C:\\%=C:%\\remover.exe", false},
      {"C:\\100%idle\\remover.exe", false},   // the loop's variable
      {"C:\\a%~dp0\\remover.exe", false},
      {"C:\\a%%b\\remover.exe", false},
      {"", false},
  };
  for (const Case& c : cases) {
    std::string quoted = "\"" + c.own + "\"";
    // The folder is everything before the own path's last backslash; C:\P\remover.exe gives C:\P.
    std::string folder = c.own.substr(0, FindLastBackslash(c.own));
    // The folder after the whole loop, and nothing after the folder.
    std::string expected = c.handedOver ? loop + quoted + " (del " + quoted + ping + " & rd \"" + folder + "\"" : "";
    EXPECT_EQ(SelfDeleteParameters(c.own, folder, sys), expected) << c.own;
  }
  // Each argument fails on its own: an empty system folder, an empty own folder, or a system
  // folder holding a known variable gives an empty command.
  EXPECT_EQ(SelfDeleteParameters("C:\\P\\remover.exe", "C:\\P", ""), "");
  EXPECT_EQ(SelfDeleteParameters("C:\\P\\remover.exe", "", sys), "");
  EXPECT_EQ(SelfDeleteParameters("C:\\P\\remover.exe", "C:\\P", "C:\\%PATH%"), "");

  wchar_t windows[MAX_PATH];
  std::wstring root(windows, GetSystemWindowsDirectoryW(windows, MAX_PATH));
  // The environment block holds only SystemRoot set to the Windows folder, followed by two NUL
  // characters that end the single entry and the block.
  EXPECT_EQ(SelfDeleteEnvironment(), L"SystemRoot=" + root + std::wstring(2, L'\0'));
}

class RemoveListedPathsTest : public testing::Test {
 protected:
  void SetUp() override {
    own_ = folder_ / "P\\remover.exe";
    folder_.Write("P\\remover.exe");
    // The temporary folder gets a trailing backslash, the same form as the folders in the
    // IsRemovablePath cases.
    temp_ = folder_.MakeFolder("T") + "\\";
  }
  TestFolder folder_;
  std::string own_;
  std::string temp_;
};

TEST_F(RemoveListedPathsTest, FoldersFilesAndEmptiedParents) {
  folder_.Write("P\\data\\a.dat");
  folder_.Write("P\\data\\sub\\b.dat");
  folder_.Write("P\\bin\\tool.dll");
  folder_.Write("P\\lib\\one.dll");
  folder_.Write("P\\lib\\two.dll");
  folder_.Write("P\\keep.txt");
  folder_.Write("T\\setup.log");
  folder_.Write("outside.txt");
  // One mixed list covers the main rules: a folder entry (trailing backslash) takes its content, a
  // parent goes when its last file goes, unlisted siblings keep a parent, entries outside both
  // folders or climbing out with ".." are skipped, a missing entry is tolerated, and the remover's
  // own file stays even when it is listed.
  RemoveListedPaths({folder_ / "P\\data\\", folder_ / "P\\bin\\tool.dll", folder_ / "P\\lib\\one.dll",
                     folder_ / "T\\setup.log", folder_ / "outside.txt", folder_ / "P\\..\\outside.txt",
                     folder_ / "P\\missing.txt", own_},
                    own_, temp_);
  EXPECT_FALSE(Exists(folder_ / "P\\data")) << "a listed folder goes with its content";
  EXPECT_FALSE(Exists(folder_ / "P\\bin")) << "emptied parent";
  EXPECT_FALSE(Exists(folder_ / "P\\lib\\one.dll"));
  EXPECT_TRUE(Exists(folder_ / "P\\lib\\two.dll")) << "not listed";
  EXPECT_TRUE(Exists(folder_ / "P\\keep.txt"));
  EXPECT_FALSE(Exists(folder_ / "T\\setup.log"));
  EXPECT_TRUE(Exists(folder_ / "T")) << "the temporary folder itself stays";
  EXPECT_TRUE(Exists(folder_ / "outside.txt")) << "outside both folders";
  EXPECT_TRUE(Exists(own_)) << "the remover's own file is left for the end";
}

TEST_F(RemoveListedPathsTest, LongPathsTheInstallerWroteAreAllRemoved) {
  const std::string install = folder_ / ("P" + std::string(60, 'q'));
  const std::string own = folder_.Write("P" + std::string(60, 'q') + "\\remover.exe");
  std::vector<ZipEntry> entries;
  // Files whose full paths are 259 to 302 characters long, each in a folder of its own.
  for (size_t length : {259u, 260u, 261u, 280u, 302u}) {
    std::string name = std::to_string(length);
    // Pads the name with 'a' so that install folder, backslash, name and \f.txt add up to exactly
    // length characters; with a 100-character install folder plus backslash, length 259 gives a
    // 153-character name. The number at its start keeps each folder distinct.
    name.resize(length - (install + "\\").size() - std::string("\\f.txt").size(), 'a');
    entries.push_back({"{app}/" + name + "/f.txt", "file"});
  }
  // The 200-character folder with a 60-character subfolder, and the 150/140 pair, keep each part
  // under the per-component limit while the full path exceeds MAX_PATH.
  const std::string longFolder(200, 'b');
  entries.push_back({"{app}/" + longFolder + "/", ""});
  entries.push_back({"{app}/" + longFolder + "/" + std::string(60, 'c') + "/inner.txt", "inner"});
  entries.push_back({"{app}/" + std::string(150, 'd') + "/" + std::string(140, 'e') + ".txt", "nested"});
  ASSERT_TRUE(WriteZip(folder_ / "app.zip", entries));
  // The list ExtractPackage returns is fed straight to RemoveListedPaths, as the installer's own
  // list would be.
  std::string list = ExtractPackage(folder_ / "app.zip", install, [](int) {});
  TextArray lines = SplitInstallList(list);
  // There is one line per zip entry, the explicit folder entry included, so folders are listed as
  // well as files.
  ASSERT_EQ(lines.size(), entries.size()) << list;
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(lines[i].size(), (std::vector<size_t>{259, 260, 261, 280, 302})[i]) << lines[i];
  }
  for (const std::string& line : lines) ASSERT_TRUE(Exists("\\\\?\\" + line)) << "written: " << line;

  RemoveListedPaths(lines, own, temp_);
  // Only the remover's own file may remain below the install folder.
  EXPECT_EQ(TreeOf(install), TextArray{"remover.exe"});
}

// Links placed under P and T lead to folders outside both. IsRemovablePath must refuse any path
// that passes through such a link, and RemoveListedPaths must leave the targets intact while still
// clearing real folders.
TEST_F(RemoveListedPathsTest, ALinkPlantedInAParentFolderLeadsNowhere) {
  folder_.Write("victim\\data.txt");
  folder_.Write("victim\\folder\\inner.txt");
  folder_.Write("victim2\\setup.log");
  folder_.Write("P\\real\\file.txt");
  folder_.MakeFolder("P\\deep");
  FolderLink inInstall(folder_ / "P\\sub", folder_ / "victim");
  FolderLink deeper(folder_ / "P\\deep\\er", folder_ / "victim");
  FolderLink inTemp(folder_ / "T\\x", folder_ / "victim2");
  ASSERT_TRUE(inInstall.made() && deeper.made() && inTemp.made());
  ASSERT_TRUE(Exists(folder_ / "P\\sub\\data.txt")) << "the link leads to the victim folder";
  const std::string ownFolder = folder_ / "P\\";
  for (const std::string& line : {folder_ / "P\\sub\\data.txt", folder_ / "P\\deep\\er\\folder\\inner.txt",
                                  folder_ / "T\\x\\setup.log"}) {
    EXPECT_FALSE(IsRemovablePath(line, ownFolder, temp_)) << line;
  }
  EXPECT_TRUE(IsRemovablePath(folder_ / "P\\real\\file.txt", ownFolder, temp_));

  RemoveListedPaths({folder_ / "P\\sub\\data.txt", folder_ / "P\\sub\\folder\\", folder_ / "P\\deep\\er\\folder\\inner.txt",
                     folder_ / "T\\x\\setup.log", folder_ / "P\\real\\file.txt"},
                    own_, temp_);
  EXPECT_TRUE(Exists(folder_ / "victim\\data.txt"));
  EXPECT_TRUE(Exists(folder_ / "victim\\folder\\inner.txt"));
  EXPECT_TRUE(Exists(folder_ / "victim2\\setup.log"));
  EXPECT_FALSE(Exists(folder_ / "P\\real")) << "real folders are still cleared";
}

// The remover's folder is itself a link (made before the remover ran, or put in place of the
// folder while it ran): nothing listed below it is deleted, nor is the folder the link leads to
// emptied.
TEST_F(RemoveListedPathsTest, AnOwnFolderThatIsALinkIsLeftWithEverythingListedInIt) {
  for (const char* name : {"victim\\data.txt", "victim\\bin\\tool.dll", "victim\\folder\\inner.txt"}) {
    folder_.Write(name);
  }
  // The victim folder is filled first, then L is made as a link to it and used as the remover's
  // folder.
  FolderLink link(folder_ / "L", folder_ / "victim");
  ASSERT_TRUE(link.made());
  const std::string own = folder_ / "L\\remover.exe";
  RemoveListedPaths({folder_ / "L\\data.txt", folder_ / "L\\bin\\tool.dll", folder_ / "L\\folder\\"}, own, temp_);
  EXPECT_EQ(TreeOf(folder_ / "victim"),
            (TextArray{"bin\\", "bin\\tool.dll", "data.txt", "folder\\", "folder\\inner.txt"}));
}

// Two copies of one test program run from different folders. Only the copy whose image is the
// listed file may be stopped, so matching goes by full path, not by file name.
TEST_F(RemoveListedPathsTest, RunningProgramIsStoppedOnlyFromTheListedFile) {
  std::string listed = folder_ / "P\\qhapp.exe";
  std::string elsewhere = folder_ / "other\\qhapp.exe";
  folder_.MakeFolder("other");
  ASSERT_TRUE(Copy(BesideTests("remover_app_testprog.exe"), listed));
  ASSERT_TRUE(Copy(BesideTests("remover_app_testprog.exe"), elsewhere));
  UniqueHandle inList = Start(listed);
  UniqueHandle other = Start(elsewhere);
  ASSERT_TRUE(inList && other);
  WaitUntilStarted(inList.get());
  WaitUntilStarted(other.get());

  // With an empty first argument, nothing is stopped and the call reports false.
  EXPECT_FALSE(TerminateProcessesOfFile("", listed, true));
  EXPECT_TRUE(IsRunning(inList.get()));
  // Removing the listed file ends its running process, which frees the image so the file can be
  // deleted.
  RemoveListedPaths({listed}, own_, temp_);
  EXPECT_EQ(WaitForSingleObject(inList.get(), 5000), WAIT_OBJECT_0);
  EXPECT_FALSE(Exists(listed));
  EXPECT_TRUE(IsRunning(other.get())) << "same name, other folder";
  EXPECT_TRUE(Exists(elsewhere));
  // The other copy is ended here so that no test process outlives the test.
  TerminateProcess(other.get(), 0);
  WaitForSingleObject(other.get(), 5000);
}

// GetProcessImagePath gives the image in drive-letter form: id 0 and the current id both yield
// this executable's path, and an id that cannot be opened yields an empty result. IsSameFilePath
// ignores letter case but not a different folder.
TEST(ProcessImagePath, OwnProcessInDriveLetterForm) {
  wchar_t own[MAX_PATH * 2];
  std::wstring path(own, GetModuleFileNameW(nullptr, own, ARRAYSIZE(own)));
  ByteArray expected = WideTextToBytes(path.c_str());
  EXPECT_TRUE(IsSameFilePath(GetProcessImagePath(0), expected));
  EXPECT_TRUE(IsSameFilePath(GetProcessImagePath(GetCurrentProcessId()), expected));
  EXPECT_TRUE(GetProcessImagePath(0xFFFFFFF0).empty());
  EXPECT_TRUE(IsSameFilePath(AnsiToUtf16("C:\\P\\App.EXE", true), AnsiToUtf16("c:\\p\\app.exe", true)));
  EXPECT_FALSE(IsSameFilePath(AnsiToUtf16("C:\\P\\app.exe", true), AnsiToUtf16("C:\\Q\\app.exe", true)));
}

TEST(ProcessImagePath, DevicePrefixBecomesADriveLetter) {
  wchar_t device[260] = {};
  // QueryDosDeviceW gives the device name behind C:; NtPathToDosPath must replace that prefix with
  // C:, and a device with no drive letter is returned unchanged.
  ASSERT_GT(QueryDosDeviceW(L"C:", device, 260), 0u);
  std::wstring nt = std::wstring(device) + L"\\P\\app.exe";
  EXPECT_EQ(NtPathToDosPath(WideTextToBytes(nt.c_str())), CutAtWideNul(WideTextToBytes(L"C:\\P\\app.exe"), false));
  ByteArray unknown = WideTextToBytes(L"\\Device\\Nowhere\\x");
  EXPECT_EQ(NtPathToDosPath(unknown), unknown);
}

}  // namespace
