/*
 * Checks the list routines against real files: exact, case-sensitive matching and counting, null
 * copying, plain and formatted sizes, and the folder test.
 */
#include "converter/job_list_routines.h"

#include <gtest/gtest.h>

#include "tests/test_folder.h"

namespace {

TEST(ArrayContainsText, ExactAndCaseSensitive) {
  // The first path is listed twice, so its count is 2 while it is contained once.
  const TextArray paths = {"C:\\图片\\a.jpg", "C:\\图片\\B.png", "C:\\图片\\a.jpg"};
  const struct {
    const char* text;
    int contains, count;
  } cases[] = {
      {"C:\\图片\\a.jpg", 1, 2}, {"C:\\图片\\B.png", 1, 1}, {"C:\\图片\\A.jpg", 0, 0},
      {"C:\\图片\\b.png", 0, 0}, {"C:\\图片\\a.jpg ", 0, 0}, {"", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArrayContainsText(paths, c.text), c.contains) << c.text;
    EXPECT_EQ(CountTextInArray(paths, c.text), c.count) << c.text;
  }
  // An empty array answers 0 before any counting.
  EXPECT_EQ(ArrayContainsText({}, ""), 0);
}

TEST(CopyCString, TextOrEmpty) {
  EXPECT_EQ(CopyCString("D:\\照片\\x.png"), "D:\\照片\\x.png");
  EXPECT_EQ(CopyCString(nullptr), "");
}

TEST(GetFileSizeText, PlainAndFormatted) {
  TestFolder folder;
  std::string empty = folder.Write("空.png", "");
  std::string small = folder.Write("小.png", std::string(512, 'x'));
  std::string larger = folder.Write("大.png", std::string(1536, 'x'));
  EXPECT_EQ(GetFileSizeText(empty, false), "0");
  EXPECT_EQ(GetFileSizeText(empty, true), "0");
  EXPECT_EQ(GetFileSizeText(small, false), "512");
  EXPECT_EQ(GetFileSizeText(larger, false), "1536");
  // A missing file reads as 0 bytes rather than failing.
  EXPECT_EQ(GetFileSizeText(folder / "missing.png", false), "0");
  std::string formatted = GetFileSizeText(small, true);
  // Only the leading number and the absence of 字节 are checked, since the rest follows the system's
  // own size formatting.
  EXPECT_EQ(formatted.rfind("512", 0), 0u) << formatted;
  EXPECT_EQ(formatted.find("字节"), std::string::npos) << formatted;
  EXPECT_NE(GetFileSizeText(larger, true).find("KB"), std::string::npos);
}

TEST(PathExists, FoldersOnly) {
  TestFolder folder;
  // Only a folder gives 1; a file and a missing path both give 0.
  EXPECT_EQ(PathExists(folder.MakeFolder("目录")), 1);
  EXPECT_EQ(PathExists(folder.Write("file.txt")), 0);
  EXPECT_EQ(PathExists(folder / "missing"), 0);
}

}  // namespace
