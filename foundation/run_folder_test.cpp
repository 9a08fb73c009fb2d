#include "foundation/run_folder.h"

#include <gtest/gtest.h>

#include "foundation/files.h"
#include "foundation/text.h"
#include "tests/test_folder.h"

namespace {

std::wstring Wide(const std::string& path) { return AsWide(AnsiToUtf16(path)); }

TEST(RunFolder, EachRunGetsANewFolderThatCannotBeMovedWhileHeldAndGoesAfterwards) {
  TestFolder parent;
  const std::string& base = parent.path();
  RunFolder first, second;
  ASSERT_TRUE(first.Make(base));
  ASSERT_TRUE(second.Make(base));
  EXPECT_NE(first.path(), second.path());
  EXPECT_EQ(first.path().compare(0, base.size(), base), 0);
  EXPECT_EQ(first.path().back(), '\\');
  std::string bare = first.path().substr(0, first.path().size() - 1);
  EXPECT_TRUE(IsDirectory(bare));
  EXPECT_FALSE(MoveFileW(Wide(bare).c_str(), Wide(bare + "x").c_str()));
  first.Remove();
  EXPECT_FALSE(IsDirectory(bare));
  EXPECT_EQ(first.path(), "");
  EXPECT_FALSE(RunFolder().Make(parent / "missing\\"));
}

// What the run wrote stays as it wrote it: nobody else may write, delete or rename the file while
// it is held, a reader that shares with the holder reads it, and it goes with the holder.
TEST(HeldRunFile, IsHeldAgainstOthersReadableAndGoesWithItsHolder) {
  TestFolder parent;
  RunFolder folder;
  ASSERT_TRUE(folder.Make(parent.path()));
  HeldRunFile file;
  ASSERT_TRUE(file.Create(folder, "更新包.zip"));
  EXPECT_EQ(file.path(), folder.path() + "更新包.zip");
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file.handle(), "package", 7, &written, nullptr));
  HeldRunFile again;
  EXPECT_FALSE(again.Create(folder, "更新包.zip"));   // never an existing file

  std::wstring path = Wide(file.path());
  const DWORD everything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  UniqueFile writer(CreateFileW(path.c_str(), GENERIC_WRITE, everything, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(writer);
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_FALSE(MoveFileW(path.c_str(), (path + L".x").c_str()));
  UniqueFile reader(CreateFileW(path.c_str(), GENERIC_READ, everything, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(reader);
  char read[16] = {};
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(reader.get(), read, sizeof(read), &got, nullptr));
  EXPECT_EQ(std::string(read, got), "package");
  reader.reset();

  file.Remove();
  EXPECT_FALSE(FileExists(folder.path() + "更新包.zip"));
  std::string bare = folder.path().substr(0, folder.path().size() - 1);
  folder.Remove();
  EXPECT_FALSE(IsDirectory(bare));
}

}  // namespace
