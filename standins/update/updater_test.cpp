#include "standins/update/updater.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "driver/automation.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/text.h"
#include "runtime/runtime.h"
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

// Removes the link itself before the test folder goes, so that nothing behind it is deleted.
class LinkRemover {
 public:
  explicit LinkRemover(std::string link) : link_(std::move(link)) {}
  ~LinkRemover() { RemoveDirectoryW(Wide(link_).c_str()); }
  LinkRemover(const LinkRemover&) = delete;
  LinkRemover& operator=(const LinkRemover&) = delete;

 private:
  std::string link_;
};

TEST(UpdaterFiles, EveryFileOfTmpReplacesItsOldVersionAndTmpGoes) {
  ProgramFolderBed bed;
  std::wstring folder = Wide(bed.folder());
  ASSERT_TRUE(MoveFolderContents(folder + L"tmp\\", folder, 1000));
  EXPECT_EQ("new notes", bed.Read("说明.txt"));
  EXPECT_EQ("new data", bed.Read("子\\数据.bin"));
  EXPECT_EQ("new file", bed.Read("子\\孙\\新.txt"));
  EXPECT_EQ("kept", bed.Read("保留.txt"));
  EXPECT_FALSE(FileExists(bed.folder() + "tmp\\说明.txt"));
  EXPECT_TRUE(RemoveEmptyFolderTree(folder + L"tmp\\"));
  EXPECT_FALSE(IsDirectory(bed.folder() + "tmp"));
}

TEST(UpdaterFiles, AFolderThatStillHoldsAFileIsNotRemoved) {
  ProgramFolderBed bed;
  EXPECT_FALSE(RemoveEmptyFolderTree(Wide(bed.folder()) + L"tmp\\"));
  EXPECT_TRUE(bed.HoldsOldFiles());
}

TEST(UpdaterFiles, LinksAreNeitherFollowedNorMoved) {
  ProgramFolderBed bed;
  std::string outside = bed.root().MakeFolder("外面") + "\\";
  bed.root().Write("外面\\数据.bin", "outside");
  // A link in the package, and a link in the program folder where the package has a folder.
  std::string packageLink = bed.folder() + "tmp\\链接";
  std::string programLink = bed.folder() + "子链接";
  if (!MakeDirectoryLink(packageLink, outside)) GTEST_SKIP() << "this system makes no folder links";
  LinkRemover removePackageLink(packageLink);
  ASSERT_TRUE(MakeDirectoryLink(programLink, outside));
  LinkRemover removeProgramLink(programLink);
  bed.Write("tmp\\子链接\\数据.bin", "new data");

  std::wstring folder = Wide(bed.folder());
  EXPECT_FALSE(MoveFolderContents(folder + L"tmp\\", folder, 200));
  EXPECT_EQ("outside", ReadWholeFile(outside + "数据.bin"));
  EXPECT_EQ("new data", bed.Read("tmp\\子链接\\数据.bin"));
  EXPECT_TRUE(IsDirectory(packageLink));
  EXPECT_FALSE(IsDirectory(bed.folder() + "链接"));
  // The rest of the package is in place all the same.
  EXPECT_EQ("new notes", bed.Read("说明.txt"));
  EXPECT_FALSE(RemoveEmptyFolderTree(folder + L"tmp\\"));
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
