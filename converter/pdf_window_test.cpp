/*
 * Tests the list's small routines, using real files in a TestFolder where a file is needed. The
 * tests cover the size text (including a file held without sharing), column hit-testing, page
 * clamping, exact text lookup, CString copying, folder existence and masking. Appender and
 * AppendOnMessage form a message-only window whose WM_APP handler appends to the very array
 * CountTextInArray is reading, which shows that the pumped messages are seen.
 */
#include "converter/pdf_window.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include "foundation/handles.h"
#include "tests/test_folder.h"

namespace {

// A window whose every posted message appends texts to an array while the array is being read.
struct Appender {
  // The array being counted, and how many texts each WM_APP message appends to it.
  TextArray* array = nullptr;
  int count = 0;
};

LRESULT CALLBACK AppendOnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    // The appender comes from GWLP_USERDATA, which the test sets before it installs this
    // procedure.
    auto* appender = reinterpret_cast<Appender*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    for (int i = 0; i < appender->count; ++i) appender->array->push_back("新.pdf");
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

TEST(GetFileSizeText, EmptySmallLargerAndChineseNamedFiles) {
  TestFolder folder;
  std::string kilobytes(20, '\0');
  // The expected KB text comes from the system itself, because its wording depends on the
  // language; the resize cuts it to its C-string length.
  StrFormatByteSize64A(1536, kilobytes.data(), static_cast<UINT>(kilobytes.size()));
  kilobytes.resize(strlen(kilobytes.c_str()));
  ASSERT_NE(kilobytes.find("KB"), std::string::npos) << kilobytes;
  struct Case {
    std::string name;
    size_t bytes;
    std::string formatted, plain;
  } cases[] = {
      {"empty.pdf", 0, "0", "0"},
      {"small.pdf", 512, "512 B", "512"},
      {"larger.pdf", 1536, kilobytes, "1536"},
      {"中文名称\\文件甲.pdf", 512, "512 B", "512"},
  };
  for (const Case& c : cases) {
    std::string path = folder.Write(c.name, std::string(c.bytes, 'x'));
    EXPECT_EQ(GetFileSizeText(path, true), c.formatted) << c.name;
    EXPECT_EQ(GetFileSizeText(path, false), c.plain) << c.name;
  }
  // A missing file fails both the open and the directory lookup, so it reads as 0.
  EXPECT_EQ(GetFileSizeText(folder / "missing.pdf", true), "0");
}

TEST(GetFileSizeText, FileHeldWithoutSharingStillGivesItsSize) {
  TestFolder folder;
  std::string path = folder.Write("独占.pdf", std::string(700, 'x'));
  // A share mode of 0 makes FileSize's own open fail, so the 700 bytes must come from the
  // directory record.
  UniqueFile held(CreateFileW(AsWide(AnsiToUtf16(path)), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  EXPECT_EQ(GetFileSizeText(path, false), "700");
  EXPECT_EQ(GetFileSizeText(path, true), "700 B");
}

TEST(PdfListColumnAt, FindsTheColumnStrictlyInsideItsSpan) {
  // Cumulative edges are 0, 0, 300, 390, 465, 525, 585, 685, 810; every edge and anything beyond
  // 810 maps to 0.
  const std::vector<int> widths = {0, 300, 90, 75, 60, 60, 100, 125};   // the PDF list's own
  struct Case {
    int x, column;
  } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {299, 1}, {300, 0}, {301, 2}, {390, 0}, {391, 3}, {500, 4},
               {525, 0}, {526, 5}, {584, 5}, {586, 6}, {685, 0}, {686, 7}, {809, 7}, {810, 0}, {2000, 0}};
  for (const Case& c : cases) EXPECT_EQ(PdfListColumnAt(widths, c.x), c.column) << c.x;
  EXPECT_EQ(PdfListColumnAt({}, 10), 0);
}

TEST(PageRange, TypedPagesAreClampedIntoTheDocument) {
  struct StartCase {
    int typed, endPage, stored;
  } starts[] = {{0, 10, 1}, {-3, 10, 1}, {1, 10, 1}, {5, 10, 5}, {10, 10, 10}, {11, 10, 10}, {99, 7, 7},
                {1, 0, 0}};
  for (const StartCase& c : starts) {
    EXPECT_EQ(ClampStartPage(c.typed, c.endPage), c.stored) << c.typed << " to " << c.endPage;
  }
  struct EndCase {
    int typed, startPage, pageCount, stored;
  } ends[] = {{99, 1, 10, 10}, {0, 1, 10, 1}, {3, 5, 10, 5}, {7, 1, 10, 7}, {10, 1, 10, 10}, {-1, 1, 10, 1}};
  for (const EndCase& c : ends) {
    EXPECT_EQ(ClampEndPage(c.typed, c.startPage, c.pageCount), c.stored) << c.typed;
  }
}

TEST(ArrayContainsText, ExactAndCaseSensitive) {
  const TextArray paths = {"C:\\文件\\甲.pdf", "C:\\文件\\X.PDF", "D:\\b.pdf"};
  struct Case {
    std::string text;
    int contains, count;
  } cases[] = {{"C:\\文件\\甲.pdf", 1, 1}, {"C:\\文件\\X.PDF", 1, 1}, {"C:\\文件\\x.pdf", 0, 0}, {"d:\\b.pdf", 0, 0},
               {"D:\\b.pdf ", 0, 0},      {"D:\\b", 0, 0},            {"", 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ArrayContainsText(paths, c.text), c.contains) << c.text;
    EXPECT_EQ(CountTextInArray(paths, c.text), c.count) << c.text;
  }
  EXPECT_EQ(ArrayContainsText({}, ""), 0);
  EXPECT_EQ(CountTextInArray({"a", "b", "a"}, "a"), 2);
}

TEST(CountTextInArray, SeesElementsAddedByHandlersThatRunInBetween) {
  TextArray paths = {"甲.pdf", "乙.pdf"};
  // 200 appends grow the array past its storage, so only an index-based read with a fresh size
  // each time still works.
  Appender appender{&paths, 200};   // enough to move the array's storage
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&appender));
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AppendOnMessage));
  // The posted message is dispatched by the DoEvents inside the count, not before it starts.
  PostMessageA(window, WM_APP, 0, 0);
  EXPECT_EQ(CountTextInArray(paths, "新.pdf"), 200);
  // The two original texts plus the 200 appended ones.
  EXPECT_EQ(paths.size(), 202u);
  DestroyWindow(window);
}

TEST(CopyCString, NullGivesEmptyText) {
  EXPECT_EQ(CopyCString(nullptr), "");
  EXPECT_EQ(CopyCString("D:\\资料\\甲.pdf"), "D:\\资料\\甲.pdf");
}

TEST(PathExists, OnlyFolders) {
  TestFolder folder;
  struct Case {
    std::string path;
    int exists;
  } cases[] = {{folder.MakeFolder("输出目录"), 1}, {folder.path(), 1}, {folder.Write("甲.pdf"), 0},
               {folder / "没有", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(PathExists(c.path), c.exists) << c.path;
}

TEST(MaskPassword, OneStarPerCharacter) {
  struct Case {
    std::string password, mask;
  } cases[] = {{"", ""}, {"a", "*"}, {" pw7 ", "*****"}, {"密码", "**"}, {"a密\\b", "****"}};
  for (const Case& c : cases) EXPECT_EQ(MaskPassword(c.password), c.mask) << c.password;
}
