/*
 * Checks how the rasteriser's command line is split and parsed, and how page files are named.
 * Accepted lines are compared field by field after SplitCommandLine and ParseRasteriserArgs, and
 * rejected lines by the exact reason text. The splitter is compared with CommandLineToArgvW on
 * awkward quoting. PageFileName is checked to give names whose text order is page order.
 */
#include "standins/pdf/rasteriser_args.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "standins/pdf/page_files.h"

namespace {

// The access code every accepted line starts with; the rejected cases show a code one digit short,
// one long, with a suffix, or after a leading comma is refused.
const std::string kCode = "12345678";

TEST(RasteriserArgs, SplitsAndReadsTheConvertersLine) {
  struct Case {
    const wchar_t* line;
    const wchar_t* password;
    const wchar_t* pdf;
    const wchar_t* base;
    const wchar_t* format;
    int dpi, first, last;
  };
  // The password follows the code after a comma; a quoted password may hold blanks, an escaped
  // quote stays in it, and the format is matched without regard to case ("TIF" gives "tif").
  const Case cases[] = {
      {LR"("C:\prog dir\pdf.exe" 12345678 "D:\docs\a.pdf" "D:\docs\a\a" png 72 1 3)", L"", LR"(D:\docs\a.pdf)",
       LR"(D:\docs\a\a)", L"png", 72, 1, 3},
      {LR"(C:\prog\pdf.exe 12345678,secret "D:\a b\c.pdf" "D:\out\c" jpg 1000 2 2)", L"secret", LR"(D:\a b\c.pdf)",
       LR"(D:\out\c)", L"jpg", 1000, 2, 2},
      {LR"("C:\pdf.exe" 12345678,"two words" "x.pdf" "o\x" TIF 300 4 9)", L"two words", L"x.pdf", LR"(o\x)", L"tif",
       300, 4, 9},
      {LR"("C:\pdf.exe" 12345678,say\"hi\" "x.pdf" "o\x" bmp 96 1 1)", L"say\"hi\"", L"x.pdf", LR"(o\x)", L"bmp", 96,
       1, 1},
      {LR"("C:\pdf.exe" 12345678,密码 "测试 文档.pdf" "输出\测试" png 100 1 12)", L"密码", L"测试 文档.pdf",
       LR"(输出\测试)", L"png", 100, 1, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<const void*>(c.line));
    RasteriserArgs args;
    std::string reason;
    // Asserted so that a refused line stops here, printing the reason, before its fields are
    // compared.
    ASSERT_TRUE(ParseRasteriserArgs(SplitCommandLine(c.line), kCode, &args, &reason)) << reason;
    EXPECT_EQ(args.password, c.password);
    EXPECT_EQ(args.pdfPath, c.pdf);
    EXPECT_EQ(args.outputBase, c.base);
    EXPECT_EQ(args.format, c.format);
    EXPECT_EQ(args.dpi, c.dpi);
    EXPECT_EQ(args.first, c.first);
    EXPECT_EQ(args.last, c.last);
  }
}

TEST(RasteriserArgs, RefusesWrongCodesAndBadValues) {
  struct Case {
    const wchar_t* line;
    const char* reason;
  };
  // A resolution of zero, negative or not all digits fails, as does a range starting at zero,
  // running backwards, or with a last page past the range of int; an empty quoted path is refused
  // as missing.
  const Case cases[] = {
      {L"pdf.exe 87654321 a.pdf o png 72 1 1", "access denied"},
      {L"pdf.exe 1234567 a.pdf o png 72 1 1", "access denied"},
      {L"pdf.exe 123456789 a.pdf o png 72 1 1", "access denied"},
      {L"pdf.exe 12345678x a.pdf o png 72 1 1", "access denied"},
      {L"pdf.exe ,12345678 a.pdf o png 72 1 1", "access denied"},
      {L"pdf.exe 12345678 a.pdf o gif 72 1 1", "unknown format"},
      {L"pdf.exe 12345678 a.pdf o png 0 1 1", "bad resolution"},
      {L"pdf.exe 12345678 a.pdf o png 7x2 1 1", "bad resolution"},
      {L"pdf.exe 12345678 a.pdf o png -72 1 1", "bad resolution"},
      {L"pdf.exe 12345678 a.pdf o png 72 0 0", "bad page range"},
      {L"pdf.exe 12345678 a.pdf o png 72 3 2", "bad page range"},
      {L"pdf.exe 12345678 a.pdf o png 72 1 99999999999", "bad page range"},
      {L"pdf.exe 12345678 \"\" o png 72 1 1", "missing path"},
  };
  for (const Case& c : cases) {
    RasteriserArgs args;
    std::string reason;
    EXPECT_FALSE(ParseRasteriserArgs(SplitCommandLine(c.line), kCode, &args, &reason)) << c.reason;
    EXPECT_EQ(reason, c.reason);
  }
  // These lines fail without a reason being checked: an unquoted password with a blank splits into
  // one argument too many, a line one argument short, and an empty line.
  RasteriserArgs args;
  std::string reason;
  EXPECT_FALSE(ParseRasteriserArgs(SplitCommandLine(L"pdf.exe 12345678,pass word a.pdf o png 72 1 1"), kCode,
                                   &args, &reason));
  EXPECT_FALSE(ParseRasteriserArgs(SplitCommandLine(L"pdf.exe 12345678 a.pdf o png 72 1"), kCode, &args, &reason));
  EXPECT_FALSE(ParseRasteriserArgs(SplitCommandLine(L""), kCode, &args, &reason));
}

// The splitter must agree with the system's own on every line, not only on the converter's.
TEST(RasteriserArgs, SplitsAsTheSystemDoes) {
  const wchar_t* lines[] = {
      L"pdf.exe",
      LR"("C:\prog dir\pdf.exe")",
      LR"("C:\prog dir\pdf.exe"a b)",
      LR"("C:\a"b"c" d)",
      LR"(C:\a\"b c)",
      L"p  \t a\t\tb  ",
      LR"(p a\\b c\\\d)",
      LR"(p a\"b)",
      LR"(p a\\"b c" d)",
      LR"(p a\\\"b c)",
      LR"(p a\\\\"b c" d)",
      LR"(p "a b" "" c)",
      LR"(p "" "")",
      LR"(p "a""b" c)",
      LR"(p "a"""b c)",
      LR"(p a"b c"d e)",
      LR"(p "unterminated quote)",
      LR"(p trailing\)",
      LR"(p "trailing\\")",
      LR"(p 12345678,"pa ss\"word," "测试 文档.pdf" "输出\测试")",
  };
  for (const wchar_t* line : lines) {
    SCOPED_TRACE(testing::Message() << static_cast<const void*>(line));
    int count = 0;
    // The system's splitter is the reference; its array is copied out, then freed with LocalFree.
    LPWSTR* expected = CommandLineToArgvW(line, &count);
    ASSERT_NE(expected, nullptr);
    std::vector<std::wstring> want(expected, expected + count);
    LocalFree(expected);
    EXPECT_EQ(SplitCommandLine(line), want);
  }
}

TEST(PageFileName, TextOrderIsPageOrder) {
  // The page number is padded: with last page 12, page 7 gets four digits; with last page 12345,
  // five.
  EXPECT_EQ(PageFileName(LR"(D:\a\a)", 7, 12, L"png"), LR"(D:\a\a_0007.png)");
  EXPECT_EQ(PageFileName(LR"(D:\a\a)", 7, 12345, L"tif"), LR"(D:\a\a_00007.tif)");
  for (int last : {9, 12, 150, 10000, 123456}) {
    std::vector<std::wstring> names;
    // Past 1000 pages only every 97th page is named, to keep the list short.
    for (int page = 1; page <= last; page += (last > 1000 ? 97 : 1)) names.push_back(PageFileName(L"x", page, last, L"jpg"));
    // Sorted as text means sorted by page, since every name in a run has the same width.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << last;
  }
}

}  // namespace
