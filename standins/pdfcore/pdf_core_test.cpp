// PDFCore.dll loaded and bound by name, as the converter does.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/text.h"
#include "standins/pdftest/pdf_fixtures.h"
#include "standins/pdftest/run_program.h"
#include "tests/test_folder.h"

namespace {

using OpenPdfFn = int(WINAPI*)(const char*, const char*);
using GetPageNumFn = int(WINAPI*)(int);
using ClosePdfFn = void(WINAPI*)(int);

class PdfCore : public testing::Test {
 protected:
  void SetUp() override {
    library_.reset(LoadLibraryW(ProgramBesideTests(L"PDFCore.dll").c_str()));
    ASSERT_TRUE(library_);
    open_ = reinterpret_cast<OpenPdfFn>(Bind("OpenPDF"));
    pages_ = reinterpret_cast<GetPageNumFn>(Bind("GetPageNum"));
    close_ = reinterpret_cast<ClosePdfFn>(Bind("ClosePDF"));
    ASSERT_TRUE(open_ && pages_ && close_);
  }
  void* Bind(const char* name) { return reinterpret_cast<void*>(GetProcAddress(library_.get(), name)); }
  std::string MakePdf(const std::string& name, const PdfFixture& fixture) {
    std::string path = folder_ / name;
    EXPECT_TRUE(MakeTestPdf(path, fixture));
    return path;
  }
  // The page count behind a fresh handle, or the failure value of OpenPDF.
  int Probe(const std::string& path, const std::string& password) {
    int handle = open_(path.c_str(), password.c_str());
    if (handle < 1) return handle;
    int pages = pages_(handle);
    close_(handle);
    return pages;
  }

  TestFolder folder_;
  UniqueModule library_;
  OpenPdfFn open_ = nullptr;
  GetPageNumFn pages_ = nullptr;
  ClosePdfFn close_ = nullptr;
};

TEST_F(PdfCore, PageCountsThroughHandles) {
  PdfFixture one, many;
  many.pages = 14;
  std::string first = MakePdf("one.pdf", one);
  std::string second = MakePdf("中文 名称.pdf", many);
  int a = open_(first.c_str(), "");
  int b = open_(second.c_str(), "");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(pages_(a), 1);
  EXPECT_EQ(pages_(b), 14);
  close_(a);
  EXPECT_EQ(pages_(a), 0);
  EXPECT_EQ(pages_(b), 14);
  close_(b);
  close_(b);
  // The file is not held open after OpenPDF.
  EXPECT_TRUE(DeleteFileW(AsWide(AnsiToUtf16(second))));
  // The extension's letter case plays no part.
  std::string upper = MakePdf("UPPER.PDF", many);
  EXPECT_EQ(Probe(upper, ""), 14);
}

TEST_F(PdfCore, PasswordResults) {
  PdfFixture locked;
  locked.pages = 3;
  locked.ownerPassword = "owner";
  locked.userPassword = "user";
  std::string pdf = MakePdf("locked.pdf", locked);
  PdfFixture ownerOnly;
  ownerOnly.pages = 2;
  ownerOnly.ownerPassword = "owner";
  std::string open = MakePdf("owner-only.pdf", ownerOnly);
  // Chinese passwords as a Chinese system's PDF writer stores them: code-page-936 bytes.
  PdfFixture chinese;
  chinese.ownerPassword = "主人";
  chinese.userPassword = "密码";
  std::string cjk = MakePdf("chinese.pdf", chinese);
  struct Case {
    const std::string* path;
    const char* password;
    int expected;
  };
  const Case cases[] = {
      {&pdf, "", -2}, {&pdf, "wrong", -2}, {&pdf, "user ", -2}, {&pdf, "user", 3}, {&pdf, "owner", 3},
      {&open, "", 2}, {&open, "anything", 2},
      {&cjk, "", -2}, {&cjk, "密", -2}, {&cjk, "密码", 1}, {&cjk, "主人", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Probe(*c.path, c.password), c.expected) << *c.path << " [" << c.password << "]";
}

TEST_F(PdfCore, UnreadableFilesAreNotHandles) {
  std::string text = folder_.Write("text.pdf", "hello, this is no PDF");
  std::string empty = folder_.Write("empty.pdf", "");
  for (const std::string& path : {text, empty, folder_ / "missing.pdf", std::string()}) {
    int result = open_(path.c_str(), "");
    EXPECT_LT(result, 1) << path;
    EXPECT_NE(result, -2) << path;
    EXPECT_EQ(pages_(result), 0);
    close_(result);
  }
  EXPECT_EQ(open_(nullptr, nullptr), -1);
}

// Cut and overwritten copies of a good document: every answer is a failure value or a usable
// handle, and the library keeps working.
TEST_F(PdfCore, DamagedDocumentsNeverBreakTheCaller) {
  PdfFixture fixture;
  fixture.pages = 4;
  std::string good = MakePdf("good.pdf", fixture);
  UniqueFile file(CreateFileA(good.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(file);
  std::string bytes(GetFileSize(file.get(), nullptr), '\0');
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(file.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr));
  file.reset();
  std::vector<std::string> damaged;
  for (size_t cut : {size_t{9}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 30}) damaged.push_back(bytes.substr(0, cut));
  for (size_t at = 20; at < bytes.size(); at += bytes.size() / 7) {
    std::string copy = bytes;
    for (size_t i = at; i < at + 40 && i < copy.size(); ++i) copy[i] = static_cast<char>(i * 37);
    damaged.push_back(copy);
  }
  int n = 0;
  for (const std::string& content : damaged) {
    std::string path = folder_.Write("damaged" + std::to_string(n++) + ".pdf", content);
    int handle = open_(path.c_str(), "");
    EXPECT_NE(handle, 0);
    EXPECT_NE(handle, -2);
    if (handle > 0) {
      EXPECT_GE(pages_(handle), 0);
      EXPECT_LE(pages_(handle), 4);
      close_(handle);
    }
  }
  EXPECT_EQ(Probe(good, ""), 4);
}

}  // namespace
