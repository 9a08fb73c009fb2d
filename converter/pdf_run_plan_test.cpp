#include "converter/pdf_run_plan.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <vector>

#include "foundation/files.h"
#include "foundation/handles.h"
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

// Work folders: new for every run, beside the output (made when missing), gone with their content
// when the run lets them go.
TEST(PdfRunPlan, WorkFoldersAreNewBesideTheOutputAndGoAfterTheRun) {
  TestFolder t;
  std::string out = t.path() + "输出 甲\\";
  std::string first, second;
  {
    WorkFolder one(out);
    WorkFolder two(out);
    first = one.path();
    second = two.path();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first, out + GetFileName(first, true));
    EXPECT_EQ(second, out + GetFileName(second, true));
    EXPECT_EQ(IsDirectory(first), 1);
    t.Write("输出 甲\\" + GetFileName(first, true) + "\\inner\\a_0001.png");
  }
  EXPECT_EQ(IsDirectory(first), 0);
  EXPECT_EQ(IsDirectory(second), 0);
  EXPECT_TRUE(TreeOf(out).empty());
}

// The pages go into the folder of the PDF's name, or the first numbered one, when the folder or
// file of that name holds anything but this PDF's pages; those keep everything in them. A folder of
// this PDF's own pages gets the new pages in place of its earlier ones.
TEST(PdfRunPlan, PagesNeverGoIntoTheUsersFolderAndReplaceOnlyThePdfsOwn) {
  TestFolder t;
  std::string out = t.path();
  const struct {
    const char* name;
    std::vector<std::string> before;   // below out; a name ending in "\\" is a folder
    const char* placed;                // the page folder, relative to out
  } cases[] = {
      {"new", {}, "new"},
      {"docs", {"docs\\notes.txt"}, "docs - 2"},
      {"mixed", {"mixed\\mixed_0001.png", "mixed\\keep.png"}, "mixed - 2"},
      {"nested", {"nested\\inner\\"}, "nested - 2"},
      {"plainfile", {"plainfile"}, "plainfile - 2"},
      {"ours", {"ours\\ours_0001.png", "ours\\ours_0003.jpg"}, "ours"},
      {"甲", {"甲\\甲.txt", "甲 - 2\\甲_0007.png"}, "甲 - 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& entry : c.before) {
      if (entry.back() == '\\') {
        t.MakeFolder(entry);
      } else {
        t.Write(entry, "earlier");
      }
    }
    WorkFolder work(out);
    std::string name = c.name;
    for (const char* page : {"_0001.png", "_0002.png"}) t.Write(GetFileName(work.path(), true) + "\\" + name + page, "new");
    t.Write(GetFileName(work.path(), true) + "\\stray.txt", "not a page");
    ASSERT_EQ(PlacePageFiles(work.path(), out, name), out + c.placed);
    EXPECT_EQ(TreeOf(out + c.placed + "\\"), (TextArray{name + "_0001.png", name + "_0002.png"}));
    EXPECT_EQ(ReadWholeFile(out + c.placed + "\\" + name + "_0001.png"), "new");
    // Everything of the user's as it was.
    for (const std::string& entry : c.before) {
      if (entry.compare(0, strlen(c.placed) + 1, std::string(c.placed) + "\\") == 0) continue;
      if (entry.back() == '\\') {
        EXPECT_EQ(IsDirectory(out + entry), 1) << entry;
      } else {
        EXPECT_EQ(ReadWholeFile(out + entry), "earlier") << entry;
      }
    }
  }
  for (const std::string& entry : TreeOf(out)) EXPECT_NE(entry.compare(0, 3, "qhx"), 0) << entry;
}

// A page of the earlier result that another program holds open stops the swap: the earlier pages
// stay as they were, the new ones stay in the work folder, and no folder is made.
TEST(PdfRunPlan, AnEarlierPageHeldOpenKeepsTheEarlierResultWhole) {
  TestFolder t;
  std::string out = t.path();
  t.Write("a\\a_0001.png", "earlier 1");
  t.Write("a\\a_0002.png", "earlier 2");
  WorkFolder work(out);
  std::string workName = GetFileName(work.path(), true);
  for (const char* page : {"a_0001.png", "a_0002.png", "a_0003.png"}) t.Write(workName + "\\" + page, "new");
  UniqueFile held(CreateFileW(AsWide(AnsiToUtf16(out + "a\\a_0002.png")), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  EXPECT_EQ(PlacePageFiles(work.path(), out, "a"), "");
  held.reset();
  EXPECT_EQ(EntriesOf(out + "a"), (TextArray{"a_0001.png", "a_0002.png"}));
  EXPECT_EQ(ReadWholeFile(out + "a\\a_0001.png"), "earlier 1");
  EXPECT_EQ(ReadWholeFile(out + "a\\a_0002.png"), "earlier 2");
  EXPECT_EQ(TreeOf(out), (TextArray{"a\\", "a\\a_0001.png", "a\\a_0002.png", workName + "\\",
                                     workName + "\\a_0001.png", workName + "\\a_0002.png",
                                     workName + "\\a_0003.png"}));
}

// The row's range against the page count PDFCore.dll gives just before the row renders.
TEST(PdfRunPlan, ARangeIsCoveredOnlyByEnoughPages) {
  const struct {
    int pages;
    const char *first, *last;
    bool covered;
  } cases[] = {{30, "1", "30", true}, {30, "3", "3", true},  {29, "1", "30", false}, {0, "1", "30", false},
               {0, "0", "0", false},  {5, "0", "5", false},  {5, "4", "3", false},   {5, "", "5", false},
               {5, "1", "5x", false}, {5, "-1", "5", false}, {5, "1", "99999999999", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(PagesCoverRange(c.pages, c.first, c.last), c.covered) << c.pages << " " << c.first << "-" << c.last;
  }
}

// The rasteriser gives a side ceil(points x dpi / 72) pixels (a part pixel counts whole); the
// fewest it can give stays at or one below that.
TEST(PdfRunPlan, LeastRenderedPixels) {
  const struct {
    double points;
    int dpi;
    long long pixels;
  } cases[] = {{200, 200, 556}, {200, 72, 200}, {595, 1000, 8264}, {842, 600, 7017}, {1191, 1000, 16542},
               {0, 300, 0},     {-5, 300, 0},   {0.001, 72, 0},    {1e30, 1000, 1000000000}};
  for (const auto& c : cases) EXPECT_EQ(LeastRenderedPixels(c.points, c.dpi), c.pixels) << c.points << " " << c.dpi;
}

// A long image sure to be beyond its format is known before rendering; at the limit, or with the
// size unknown, the merge decides.
TEST(PdfRunPlan, LongImagesSureToBeTooLargeAreKnownBeforeRendering) {
  const struct {
    const char* format;
    double width, height;
    int dpi, pages;
    bool mayFit;
  } cases[] = {
      {"jpg", 200, 200, 200, 117, true},     // 65,052 rows
      {"jpg", 200, 200, 200, 118, false},    // 65,608 rows
      {"jpg", 200, 200, 200, 148, false},
      {"jpg", 72, 50, 72, 1310, true},       // exactly the limit
      {"jpg", 72, 50, 72, 1311, false},
      {"jpg", 47200, 72, 100, 1, false},     // 65,556 columns
      {"png", 200, 200, 1000, 3000, true},   // 8,334,000 rows
      {"tif", 200, 200, 1000, 3000, true},   // its 4 GB limit is measured as it is written
      {"png", 14400, 14400, 1000, 20000, false},   // past 2^31 - 1 rows
      {"bmp", 595, 842, 300, 100, true},
      {"bmp", 595, 842, 1000, 100, false},   // 8,264 x 1,169,500 pixels: past 4 GB
      {"jpg", 0, 0, 200, 148, true},         // sizes unknown
      {"gif", 200, 200, 72, 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LongImageMayFit(c.format, c.width, c.height, c.dpi, c.pages), c.mayFit)
        << c.format << " " << c.width << "x" << c.height << " " << c.dpi << " dpi, " << c.pages << " pages";
  }
}
