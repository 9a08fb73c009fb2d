#include "converter/pdf_run_plan.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "foundation/files.h"
#include "foundation/text.h"
#include "tests/test_folder.h"

namespace {

// The arguments as the standard Windows rules give them back to a program.
std::vector<std::string> SplitAsWindowsDoes(const std::string& arguments) {
  std::string line = "pdf.exe " + arguments;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(AsWide(AnsiToUtf16(line)), &count);
  std::vector<std::string> parts;
  for (int i = 1; argv && i < count; ++i) parts.push_back(Utf16ToAnsi(WideTextToBytes(argv[i])));
  LocalFree(argv);
  return parts;
}

}  // namespace

TEST(PdfRunPlan, QualityIndexGivesTheResolution) {
  const struct {
    int index, dpi;
  } cases[] = {{-1, 0}, {0, 72}, {1, 96}, {2, 100}, {3, 200}, {4, 300}, {5, 600}, {6, 1000}, {7, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetImageDpi(c.index), c.dpi) << c.index;
}

TEST(PdfRunPlan, CommandLinePiecesInOrder) {
  RasteriserRequest r{"20180512", "", "D:\\docs\\a.pdf", "D:\\docs\\a\\a", "png", 100, "1", "3"};
  EXPECT_EQ(RasteriserArguments(r), "20180512 \"D:\\docs\\a.pdf\" \"D:\\docs\\a\\a\" png 100 1 3");
  r.password = "secret";
  r.format = "tif";
  r.dpi = 1000;
  r.first = r.last = "12";
  EXPECT_EQ(RasteriserArguments(r), "20180512,secret \"D:\\docs\\a.pdf\" \"D:\\docs\\a\\a\" tif 1000 12 12");
}

// Whatever the password holds, the program gets it back whole as the part after the first ",".
TEST(PdfRunPlan, PasswordReachesTheRasteriserIntact) {
  const char* passwords[] = {"pass word", "a\"b", "\"", "a,b,c", "密码 一", "end\\", "\\\"x\\", "\t"};
  for (const char* password : passwords) {
    RasteriserRequest r{"20180512", password, "C:\\中 文\\b.pdf", "C:\\中 文\\b\\b", "jpg", 72, "2", "3"};
    std::vector<std::string> argv = SplitAsWindowsDoes(RasteriserArguments(r));
    ASSERT_EQ(argv.size(), 7u) << password;
    EXPECT_EQ(argv[0], std::string("20180512,") + password);
    EXPECT_EQ(argv[1], "C:\\中 文\\b.pdf");
    EXPECT_EQ(argv[2], "C:\\中 文\\b\\b");
    EXPECT_EQ(argv[3], "jpg");
    EXPECT_EQ(argv[6], "3");
  }
}

TEST(PdfRunPlan, PageFileNamesAsTheRasteriserWritesThem) {
  const struct {
    const char* file;
    const char* name;
    bool page;
  } cases[] = {
      {"a_0001.png", "a", true},      {"a_0012.jpg", "a", true},         {"a_12345.tif", "a", true},
      {"a_0001.bmp", "a", true},      {"报告 v1.2_0003.png", "报告 v1.2", true},
      {"a_001.png", "a", false},      {"a_0001.tiff", "a", false},      {"a_0001.PNG", "a", false},
      {"a_000x.png", "a", false},     {"b_0001.png", "a", false},        {"ab_0001.png", "a", false},
      {"a_0001.png.txt", "a", false}, {"a_0001", "a", false},            {"a.png", "a", false},
      {"_0001.png", "", false},       {"notes.txt", "a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPageFileOf(c.file, c.name), c.page) << c.file << " / " << c.name;
}

// The user's folder or file of the PDF's name keeps everything in it; a folder of our own pages
// is reused with its old pages gone.
TEST(PdfRunPlan, PageFolderNeverTakesTheUsersFolder) {
  TestFolder t;
  std::string out = t.path();
  EXPECT_EQ(OpenPageFolder(out, "new"), out + "new");
  EXPECT_EQ(IsDirectory(out + "new"), 1);

  t.Write("docs\\notes.txt", "mine");
  EXPECT_EQ(OpenPageFolder(out, "docs"), out + "docs - 2");
  EXPECT_EQ(EntriesOf(out + "docs"), TextArray{"notes.txt"});

  t.Write("mixed\\mixed_0001.png");
  t.Write("mixed\\keep.png");
  EXPECT_EQ(OpenPageFolder(out, "mixed"), out + "mixed - 2");
  EXPECT_EQ(EntriesOf(out + "mixed"), (TextArray{"keep.png", "mixed_0001.png"}));

  t.MakeFolder("nested\\inner");
  EXPECT_EQ(OpenPageFolder(out, "nested"), out + "nested - 2");
  EXPECT_EQ(IsDirectory(out + "nested\\inner"), 1);

  t.Write("plainfile", "mine");
  EXPECT_EQ(OpenPageFolder(out, "plainfile"), out + "plainfile - 2");
  EXPECT_EQ(FileExists(out + "plainfile"), 1);

  t.Write("ours\\ours_0001.png");
  t.Write("ours\\ours_0002.jpg");
  EXPECT_EQ(OpenPageFolder(out, "ours"), out + "ours");
  EXPECT_TRUE(EntriesOf(out + "ours").empty());

  // A second run finds its earlier pages in the numbered folder and replaces them there.
  t.Write("docs - 2\\docs_0001.png");
  EXPECT_EQ(OpenPageFolder(out, "docs"), out + "docs - 2");
  EXPECT_TRUE(EntriesOf(out + "docs - 2").empty());
  EXPECT_EQ(EntriesOf(out + "docs"), TextArray{"notes.txt"});

  EXPECT_EQ(OpenPageFolder(out + "not yet\\made\\", "甲"), out + "not yet\\made\\甲");
}

TEST(PdfRunPlan, WorkFolderIsAlwaysNew) {
  TestFolder t;
  std::string out = t.path();
  EXPECT_EQ(NewWorkFolder(out, "a"), out + "a");
  t.Write("a - 2\\a_0001.png");
  t.Write("a - 3");
  EXPECT_EQ(NewWorkFolder(out, "a"), out + "a - 4");
  EXPECT_EQ(IsDirectory(out + "a - 4"), 1);
  EXPECT_EQ(EntriesOf(out + "a - 2"), TextArray{"a_0001.png"});
}
