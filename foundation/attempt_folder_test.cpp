/*
 * Exercises AttemptFolder on real folders. Two runs get distinct folders directly below the
 * parent. A file made by NewFile resists writing, deleting and renaming by other openers while it
 * is held. Everything is gone once the objects are destroyed. Start is tried with a helper program
 * copied from beside the test executable.
 */
#include "foundation/attempt_folder.h"

#include <gtest/gtest.h>

#include "foundation/files.h"
#include "tests/test_folder.h"
#include "tests/wait_until.h"

namespace {

std::wstring Wide(const std::string& text) { return AsWide(AnsiToUtf16(text)); }

bool Exists(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// GetModuleFileNameW's returned length sizes the path string, and everything after the last
// backslash is replaced by name.
std::string BesideTests(const std::string& name) {
  wchar_t own[MAX_PATH * 2];
  std::wstring path(own, GetModuleFileNameW(nullptr, own, ARRAYSIZE(own)));
  return Utf16ToAnsi(WideTextToBytes(path.substr(0, path.rfind(L'\\') + 1).c_str())) + name;
}

// What another process of the same user could try on a file or folder of the run.
struct Interference {
  bool write, remove, rename;
};

// Tries what another process could do: open for writing with full sharing (files only), delete,
// and rename to path plus "-moved". A field is true only when that attempt succeeded.
Interference TryInterfering(const std::string& path, bool folder) {
  Interference result{};
  if (!folder) {
    UniqueFile writer(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    result.write = static_cast<bool>(writer);
  }
  result.remove = folder ? RemoveDirectoryW(Wide(path).c_str()) : DeleteFileW(Wide(path).c_str());
  result.rename = MoveFileW(Wide(path).c_str(), Wide(path + "-moved").c_str());
  return result;
}

bool Interfered(const Interference& result) { return result.write || result.remove || result.rename; }

std::string ReadThrough(HANDLE file) {
  LARGE_INTEGER start{};
  SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
  std::string content(64, '\0');
  DWORD read = 0;
  ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr);
  content.resize(read);
  return content;
}

}  // namespace

TEST(AttemptFolder, ANewFolderEachRunWhoseFilesNoOneElseCanChange) {
  TestFolder parent;
  std::string first, second;
  {
    AttemptFolder run(parent.path());
    AttemptFolder other(parent.path());
    ASSERT_TRUE(run.ok() && other.ok());
    first = run.path();
    second = other.path();
    EXPECT_NE(first, second);
    EXPECT_EQ(first.substr(0, FindLastBackslash(first) + 1), parent.path());
    EXPECT_EQ(IsDirectory(first), 1);

    HANDLE file = run.NewFile("app.zip");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Find compares names ordinally without case, so a name that differs only in case is taken.
    EXPECT_EQ(run.NewFile("APP.zip"), INVALID_HANDLE_VALUE) << "one file per name";
    ASSERT_TRUE(WriteAllTo(file, "package", 7));
    std::string path = first + "\\app.zip";
    Interference onFile = TryInterfering(path, false);
    EXPECT_FALSE(onFile.write);
    EXPECT_FALSE(onFile.remove);
    EXPECT_FALSE(onFile.rename);
    EXPECT_FALSE(Interfered(TryInterfering(first, true)));
    EXPECT_EQ(ReadThrough(file), "package");
    // Reading by path succeeds because NewFile shares the file for reading.
    EXPECT_EQ(ReadWholeFile(path), "package") << "others may read it";
  }
  // Leaving the block ran both destructors, which delete the folders through handles.
  EXPECT_FALSE(Exists(first)) << "the folder goes with the run";
  EXPECT_FALSE(Exists(second));
  EXPECT_TRUE(EntriesOf(parent.path()).empty());
}

TEST(AttemptFolder, AFolderThatCannotBeMadeMakesNoFiles) {
  TestFolder parent;
  // The constructor's OPEN_EXISTING open of this parent fails, so it returns before drawing any
  // name and creates nothing.
  AttemptFolder run(parent / "missing\\deeper");
  EXPECT_FALSE(run.ok());
  EXPECT_EQ(run.NewFile("app.zip"), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(run.Start("app.zip"));
  EXPECT_FALSE(Exists(parent / "missing"));
}

// The program (a test program that, without arguments, writes ran.txt beside itself) runs from
// the run's folder; what it left there goes with the folder.
TEST(AttemptFolder, StartsTheProgramItWroteAndRemovesItAfterwards) {
  TestFolder parent;
  ByteArray program;
  ASSERT_TRUE(ReadFileBytes(BesideTests("process_testprog.exe"), &program));
  std::string folder;
  {
    AttemptFolder run(parent.path());
    ASSERT_TRUE(run.ok());
    folder = run.path();
    HANDLE file = run.NewFile("setup.exe");
    ASSERT_TRUE(WriteAllTo(file, program.data(), program.size()));
    EXPECT_FALSE(run.Start("other.exe"));
    ASSERT_TRUE(run.Start("setup.exe"));
    // The entry's started flag refuses a second start.
    EXPECT_FALSE(run.Start("setup.exe")) << "once";
    EXPECT_TRUE(WaitUntil([&] { return Exists(folder + "\\ran.txt"); }, 20000)) << "the program ran";
    Interference onProgram = TryInterfering(folder + "\\setup.exe", false);
    EXPECT_FALSE(onProgram.write);
    EXPECT_FALSE(onProgram.remove);
    EXPECT_FALSE(onProgram.rename);
    Sleep(300);   // the program's end
  }
  // The folder's absence is polled for up to five seconds instead of being checked once.
  EXPECT_TRUE(WaitUntil([&] { return !Exists(folder); }, 5000));
  EXPECT_TRUE(EntriesOf(parent.path()).empty());
}
