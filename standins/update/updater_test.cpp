#include "standins/update/updater.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/automation.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/text.h"
#include "runtime/runtime.h"
#include "tests/folder_link.h"
#include "tests/test_folder.h"
#include "tests/wait_until.h"

namespace {

std::wstring Wide(const std::string& path) { return AsWide(AnsiToUtf16(path)); }

struct StartedProgram {
  UniqueHandle process;
  DWORD pid = 0;
};

// Starts program without arguments in the working folder, as the converter starts the updater.
StartedProgram Start(const std::string& program, const std::string& workingFolder) {
  std::wstring command = L"\"" + Wide(program) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  StartedProgram started;
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, Wide(workingFolder).c_str(),
                      &startup, &info)) {
    return started;
  }
  CloseHandle(info.hThread);
  started.process.reset(info.hProcess);
  started.pid = info.dwProcessId;
  return started;
}

bool WaitUntilFileHolds(const std::string& path, const std::string& content) {
  return WaitUntil([&] { return ReadWholeFile(path) == content; });
}

std::optional<DWORD> WaitForExit(const StartedProgram& program, DWORD timeoutMs) {
  if (!program.process || WaitForSingleObject(program.process.get(), timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(program.process.get(), &code);
  return code;
}

// A program folder as the converter leaves it for the updater: update.exe and a converter.exe (a
// double that notes each start in started.txt), the old files, and "tmp" with the new ones.
class ProgramFolderBed {
 public:
  ProgramFolderBed() : folder_(root_.MakeFolder("程序 文件夹") + "\\") {
    CopyFileW(Wide(ProgramFolder() + "update.exe").c_str(), Wide(folder_ + "update.exe").c_str(), FALSE);
    CopyFileW(Wide(ProgramFolder() + "converter_double_testprog.exe").c_str(), Wide(folder_ + "converter.exe").c_str(),
              FALSE);
    Write("说明.txt", "old notes");
    Write("子\\数据.bin", "old data");
    Write("保留.txt", "kept");
    Write("tmp\\说明.txt", "new notes");
    Write("tmp\\子\\数据.bin", "new data");
    Write("tmp\\子\\孙\\新.txt", "new file");
  }

  const TestFolder& root() const { return root_; }
  const std::string& folder() const { return folder_; }   // ends with "\"
  std::string Write(const std::string& name, const std::string& content) const {
    return root_.Write("程序 文件夹\\" + name, content);
  }
  std::string Read(const std::string& name) const { return ReadWholeFile(folder_ + name); }
  bool HoldsOldFiles() const {
    return Read("说明.txt") == "old notes" && Read("子\\数据.bin") == "old data" && Read("保留.txt") == "kept" &&
           Read("tmp\\说明.txt") == "new notes" && Read("tmp\\子\\数据.bin") == "new data" &&
           Read("tmp\\子\\孙\\新.txt") == "new file";
  }
  bool HoldsNewFiles() const {
    return Read("说明.txt") == "new notes" && Read("子\\数据.bin") == "new data" && Read("子\\孙\\新.txt") == "new file" &&
           Read("保留.txt") == "kept" && !IsDirectory(folder_ + "tmp");
  }

 private:
  TestFolder root_;
  std::string folder_;
};

// The update of the bed's folder as update.exe makes it: planned, then applied all or nothing.
bool Apply(const ProgramFolderBed& bed, std::vector<UpdateFile>* planned = nullptr, DWORD retryMs = 200) {
  std::wstring folder = Wide(bed.folder());
  std::vector<UpdateFile> files;
  std::vector<std::wstring> folders;
  if (!PlanUpdate(folder + L"tmp\\", folder, files, folders)) return false;
  if (planned) *planned = files;
  return ApplyUpdate(files, folders, folder + kReplacedFolderName + L"\\", retryMs);
}

TEST(UpdaterFiles, EveryFileOfTmpReplacesItsOldVersionAndTheOldOnesGo) {
  ProgramFolderBed bed;
  std::string readOnly = bed.Write("只读.dll", "old library");
  SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY);
  bed.Write("tmp\\只读.dll", "new library");
  ASSERT_TRUE(Apply(bed));
  EXPECT_EQ("new notes", bed.Read("说明.txt"));
  EXPECT_EQ("new data", bed.Read("子\\数据.bin"));
  EXPECT_EQ("new file", bed.Read("子\\孙\\新.txt"));
  EXPECT_EQ("new library", bed.Read("只读.dll"));
  EXPECT_EQ("kept", bed.Read("保留.txt"));
  EXPECT_FALSE(FileExists(bed.folder() + "tmp\\说明.txt"));
  EXPECT_FALSE(IsDirectory(bed.folder() + "tmp.old"));
}

// A target held open without delete sharing cannot be renamed aside: the update stops there and
// every file already put in place goes back, read-only again where it was, and the folders the
// update made go too.
TEST(UpdaterFiles, AFailureInTheMiddlePutsEveryFileBack) {
  ProgramFolderBed bed;
  std::string readOnly = bed.Write("只读.dll", "old library");
  SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY);
  bed.Write("tmp\\只读.dll", "new library");
  bed.Write("tmp\\新文件夹\\新.txt", "new folder");
  bed.Write("最后.txt", "old last");
  bed.Write("tmp\\最后.txt", "new last");

  std::wstring folder = Wide(bed.folder());
  std::vector<UpdateFile> files;
  std::vector<std::wstring> folders;
  ASSERT_TRUE(PlanUpdate(folder + L"tmp\\", folder, files, folders));
  ASSERT_GE(files.size(), 6u);
  // The file planned last is held, so that all the others have been put in place when it fails.
  const std::wstring held = files.back().target;
  UniqueFile holder(CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(holder);
  EXPECT_FALSE(ApplyUpdate(files, folders, folder + kReplacedFolderName + L"\\", 300));
  holder.reset();

  EXPECT_TRUE(bed.HoldsOldFiles());
  EXPECT_EQ("old library", bed.Read("只读.dll"));
  EXPECT_EQ("old last", bed.Read("最后.txt"));
  EXPECT_NE(0u, GetFileAttributesW(Wide(readOnly).c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(IsDirectory(bed.folder() + "新文件夹"));
  EXPECT_FALSE(IsDirectory(bed.folder() + "子\\孙"));
  EXPECT_EQ("new library", bed.Read("tmp\\只读.dll"));
  EXPECT_EQ("new folder", bed.Read("tmp\\新文件夹\\新.txt"));
  EXPECT_FALSE(IsDirectory(bed.folder() + "tmp.old"));
  SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(UpdaterFiles, LinksAreNeitherFollowedNorMovedAndNothingElseMoves) {
  ProgramFolderBed bed;
  std::string outside = bed.root().MakeFolder("外面") + "\\";
  bed.root().Write("外面\\数据.bin", "outside");
  std::string packageLink = bed.folder() + "tmp\\链接";
  FolderLink linkInPackage(packageLink, outside);
  if (!linkInPackage.made()) GTEST_SKIP() << "this system makes no folder links";
  // A link in the program folder where the package has a folder.
  ProgramFolderBed second;
  FolderLink linkInProgram(second.folder() + "子链接", outside);
  ASSERT_TRUE(linkInProgram.made());
  second.Write("tmp\\子链接\\数据.bin", "new data");

  for (const ProgramFolderBed* b : {&bed, &second}) {
    EXPECT_FALSE(Apply(*b));
    EXPECT_TRUE(b->HoldsOldFiles());
  }
  EXPECT_EQ("outside", ReadWholeFile(outside + "数据.bin"));
  EXPECT_TRUE(IsDirectory(packageLink));
  EXPECT_FALSE(IsDirectory(bed.folder() + "链接"));
}

TEST(UpdaterProgram, WaitsForItsConverterThenReplacesTheFilesAndStartsIt) {
  ProgramFolderBed bed;
  // A converter.exe of another folder runs throughout; only this folder's own one is waited for.
  TestFolder other;
  CopyFileW(Wide(ProgramFolder() + "converter_double_testprog.exe").c_str(), Wide(other / "converter.exe").c_str(),
            FALSE);
  other.Write("hold.txt");
  StartedProgram otherConverter = Start(other / "converter.exe", other.path());
  bed.Write("hold.txt", "");
  StartedProgram converter = Start(bed.folder() + "converter.exe", bed.folder());
  ASSERT_TRUE(converter.process && otherConverter.process);
  ASSERT_TRUE(WaitUntilFileHolds(bed.folder() + "started.txt", "started\r\n"));

  StartedProgram updater = Start(bed.folder() + "update.exe", bed.root().path());
  ASSERT_TRUE(updater.process);
  Sleep(1500);
  EXPECT_FALSE(WaitForExit(updater, 0));
  EXPECT_TRUE(bed.HoldsOldFiles());

  DeleteFileW(Wide(bed.folder() + "hold.txt").c_str());
  EXPECT_EQ(std::optional<DWORD>(0), WaitForExit(updater, 20000));
  EXPECT_TRUE(bed.HoldsNewFiles());
  EXPECT_TRUE(WaitUntilFileHolds(bed.folder() + "started.txt", "started\r\nstarted\r\n"));

  DeleteFileW(Wide(other / "hold.txt").c_str());
  EXPECT_TRUE(WaitForExit(otherConverter, 5000));
}

// update.exe with an extra marker at its end (where a program's loader never looks): a newer
// updater that runs as the old one does.
std::string NewerUpdater(const std::string& marker) { return ReadWholeFile(ProgramFolder() + "update.exe") + marker; }

TEST(UpdaterProgram, ReplacesItselfAndAReadOnlyFileAndDropsItsOldCopyAtTheNextStart) {
  ProgramFolderBed bed;
  std::string newer = NewerUpdater("newer updater");
  bed.Write("tmp\\update.exe", newer);
  std::string readOnly = bed.Write("只读.dll", "old library");
  SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY);
  bed.Write("tmp\\只读.dll", "new library");

  StartedProgram updater = Start(bed.folder() + "update.exe", bed.folder());
  ASSERT_TRUE(updater.process);
  EXPECT_EQ(std::optional<DWORD>(0), WaitForExit(updater, 30000));
  EXPECT_TRUE(bed.HoldsNewFiles());
  EXPECT_EQ(newer, bed.Read("update.exe"));
  EXPECT_EQ("new library", bed.Read("只读.dll"));
  EXPECT_TRUE(WaitUntilFileHolds(bed.folder() + "started.txt", "started\r\n"));
  // Where the system keeps a running program's file, the old copy waits in "tmp.old".
  TextArray leftOver;
  FindFiles(bed.folder() + "tmp.old", "*", &leftOver);

  // The next update starts with the old copy, no longer running, out of the way.
  std::string newest = NewerUpdater("newest updater");
  bed.Write("tmp\\update.exe", newest);
  StartedProgram next = Start(bed.folder() + "update.exe", bed.folder());
  ASSERT_TRUE(next.process);
  EXPECT_EQ(std::optional<DWORD>(0), WaitForExit(next, 30000));
  EXPECT_EQ(newest, bed.Read("update.exe"));
  for (const std::string& name : leftOver) EXPECT_FALSE(FileExists(bed.folder() + "tmp.old\\" + name)) << name;
  EXPECT_TRUE(WaitUntilFileHolds(bed.folder() + "started.txt", "started\r\nstarted\r\n"));
}

TEST(UpdaterProgram, AFileInUsePutsEveryFileBackAndStartsTheOldConverterWithANotice) {
  ProgramFolderBed bed;
  std::string old = bed.Read("update.exe");
  bed.Write("tmp\\update.exe", NewerUpdater("newer updater"));
  bed.Write("tmp\\新文件夹\\新.txt", "new folder");
  // Held by another program without delete sharing: it can be neither replaced nor renamed.
  UniqueFile holder(CreateFileW(Wide(bed.folder() + "子\\数据.bin").c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
  ASSERT_TRUE(holder);

  StartedProgram updater = Start(bed.folder() + "update.exe", bed.folder());
  ASSERT_TRUE(updater.process);
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = FindMessageBox(updater.pid)) != nullptr; }, 40000));
  EXPECT_EQ("更新文件未能全部替换，已恢复原来的版本。请关闭正在使用本程序文件的程序后重新更新。", MessageBoxText(box));
  // The old converter is back at work while the notice shows.
  EXPECT_TRUE(WaitUntilFileHolds(bed.folder() + "started.txt", "started\r\n"));
  holder.reset();
  EXPECT_EQ("old notes", bed.Read("说明.txt"));
  EXPECT_EQ("old data", bed.Read("子\\数据.bin"));
  EXPECT_EQ("kept", bed.Read("保留.txt"));
  EXPECT_EQ(old, bed.Read("update.exe"));
  EXPECT_FALSE(IsDirectory(bed.folder() + "新文件夹"));
  EXPECT_FALSE(IsDirectory(bed.folder() + "子\\孙"));
  EXPECT_FALSE(IsDirectory(bed.folder() + "tmp"));
  EXPECT_FALSE(IsDirectory(bed.folder() + "tmp.old"));
  PressDialogButtonId(box, IDOK);
  EXPECT_EQ(std::optional<DWORD>(static_cast<DWORD>(UpdateOutcome::kFilesNotMoved)), WaitForExit(updater, 5000));
}

TEST(UpdaterProgram, GivesUpAndSaysSoWhenItsConverterDoesNotEnd) {
  ProgramFolderBed bed;
  bed.Write("hold.txt", "");
  StartedProgram converter = Start(bed.folder() + "converter.exe", bed.folder());
  ASSERT_TRUE(converter.process);
  ASSERT_TRUE(WaitUntilFileHolds(bed.folder() + "started.txt", "started\r\n"));

  StartedProgram updater = Start(bed.folder() + "update.exe", bed.folder());
  ASSERT_TRUE(updater.process);
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = FindMessageBox(updater.pid)) != nullptr; }, 40000));
  EXPECT_NE(std::string::npos, MessageBoxText(box).find("程序仍在运行"));
  PressDialogButtonId(box, IDOK);
  EXPECT_EQ(std::optional<DWORD>(static_cast<DWORD>(UpdateOutcome::kProgramStillRunning)), WaitForExit(updater, 5000));
  EXPECT_TRUE(bed.HoldsOldFiles());
  EXPECT_EQ("started\r\n", bed.Read("started.txt"));

  DeleteFileW(Wide(bed.folder() + "hold.txt").c_str());
  EXPECT_TRUE(WaitForExit(converter, 5000));
}

}  // namespace
