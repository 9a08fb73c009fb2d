// PDFCore.dll loaded and bound by name, as the converter does.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/text.h"
#include "standins/pdftest/encrypted_copy.h"
#include "standins/pdftest/pdf_fixtures.h"
#include "standins/pdftest/run_program.h"
#include "tests/test_folder.h"

namespace {

using OpenPdfFn = int(WINAPI*)(const char*, const char*);
using GetPageNumFn = int(WINAPI*)(int);
using ClosePdfFn = void(WINAPI*)(int);
using GetPageSizeFn = int(WINAPI*)(int, int, float*, float*);

class PdfCore : public testing::Test {
 protected:
  void SetUp() override {
    library_.reset(LoadLibraryW(ProgramBesideTests(L"PDFCore.dll").c_str()));
    ASSERT_TRUE(library_);
    open_ = reinterpret_cast<OpenPdfFn>(Bind("OpenPDF"));
    pages_ = reinterpret_cast<GetPageNumFn>(Bind("GetPageNum"));
    close_ = reinterpret_cast<ClosePdfFn>(Bind("ClosePDF"));
    size_ = reinterpret_cast<GetPageSizeFn>(Bind("GetPageSize"));
    ASSERT_TRUE(open_ && pages_ && close_ && size_);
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
  GetPageSizeFn size_ = nullptr;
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

// Every cipher a document may be encrypted with, with Latin and Chinese passwords. The passwords
// are stored as the bytes the writing program chose: code-page-936 or UTF-8 (u8 literals); the
// caller always gives code-page-936 text.
TEST_F(PdfCore, EveryCipherAndPasswordForm) {
  PdfFixture fixture;
  fixture.pages = 3;
  std::string plain = MakePdf("plain.pdf", fixture);
  int n = 0;
  for (const EncryptedCase& c : EveryCipherAndPasswordForm()) {
    std::string locked = folder_ / ("加密 " + std::to_string(n++) + ".pdf");
    ASSERT_TRUE(EncryptPdfCopy(plain, locked, c.cipher, c.user, c.owner));
    for (const PasswordTry& t : c.tries) {
      EXPECT_EQ(Probe(locked, t.given), t.opens ? 3 : -2) << "case " << n << " [" << t.given << "]";
    }
  }
}

// Each character whose bytes the PDF's Latin encoding has no character for (in UTF-8 or code page
// 936), alone for the older ciphers and all together for every cipher, and Latin passwords stored
// in that encoding: the typed password opens it, a wrong one does not.
TEST_F(PdfCore, PasswordsWithUncommonBytes) {
  std::string plain = MakePdf("plain.pdf", PdfFixture());
  std::vector<EncryptedCase> cases = OlderCiphersAndCharacter();
  cases.insert(cases.end(), PasswordsWithUncommonBytes().begin(), PasswordsWithUncommonBytes().end());
  int n = 0;
  for (const EncryptedCase& c : cases) {
    std::string locked = folder_ / ("字 " + std::to_string(n++) + ".pdf");
    ASSERT_TRUE(EncryptPdfCopy(plain, locked, c.cipher, c.user, c.owner));
    for (const PasswordTry& t : c.tries) {
      EXPECT_EQ(Probe(locked, t.given), t.opens ? 1 : -2) << "case " << n << " [" << t.given << "]";
    }
    EXPECT_EQ(Probe(locked, "wrong"), -2) << "case " << n;
  }
}

// Page sizes as the rasteriser renders them, by page number through the handle.
TEST_F(PdfCore, PageSizesAsRendered) {
  PdfFixture fixture;
  fixture.pages = 3;
  fixture.pageSizes = {{595, 842}, {842.5f, 300}};
  std::string pdf = MakePdf("sizes.pdf", fixture);
  int handle = open_(pdf.c_str(), "");
  ASSERT_GT(handle, 0);
  const struct {
    int page;
    int known;
    float width, height;
  } cases[] = {{1, 1, 595, 842}, {2, 1, 842.5f, 300}, {3, 1, 595, 842}, {0, 0, 0, 0}, {4, 0, 0, 0}};
  for (const auto& c : cases) {
    float width = -1, height = -1;
    EXPECT_EQ(size_(handle, c.page, &width, &height), c.known) << c.page;
    EXPECT_FLOAT_EQ(width, c.width) << c.page;
    EXPECT_FLOAT_EQ(height, c.height) << c.page;
  }
  close_(handle);
  float width = -1, height = -1;
  EXPECT_EQ(size_(handle, 1, &width, &height), 0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(size_(-1, 1, &width, &height), 0);
}

// A document written by hand: objects 1..n in order, a cross-reference table and a trailer whose
// root is object 1.
std::string HandWrittenPdf(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Page trees a hostile or broken writer can make: nested deeper than any thread's stack allows
// for recursion, looping back on themselves, or shared between branches. Each gives an answer.
TEST_F(PdfCore, HostilePageTrees) {
  const std::string page = "<< /Type /Page /MediaBox [0 0 100 100] >>";
  std::vector<std::string> deep{"<< /Type /Catalog /Pages 2 0 R >>"};
  const int depth = 10000;   // recursion over the tree ran out of stack here
  for (int i = 0; i < depth; ++i) {
    deep.push_back("<< /Type /Pages /Kids [" + std::to_string(deep.size() + 2) + " 0 R] /Count 1 >>");
  }
  deep.push_back(page);
  std::vector<std::string> loop{"<< /Type /Catalog /Pages 2 0 R >>",
                                "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                "<< /Type /Pages /Kids [2 0 R 5 0 R] /Count 1 >>", page, page};
  std::vector<std::string> shared{"<< /Type /Catalog /Pages 2 0 R >>",
                                  "<< /Type /Pages /Kids [3 0 R 3 0 R 4 0 R] /Count 5 >>",
                                  "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>", page, page};
  std::vector<std::string> noTree{"<< /Type /Catalog /Pages 7 0 R >>", page};
  struct Case {
    const char* name;
    const std::vector<std::string>* objects;
    int expected;
  };
  const Case cases[] = {
      {"deep.pdf", &deep, 1}, {"loop.pdf", &loop, 2}, {"shared.pdf", &shared, 3}, {"no-tree.pdf", &noTree, -1},
  };
  for (const Case& c : cases) {
    std::string path = folder_.Write(c.name, HandWrittenPdf(*c.objects));
    EXPECT_EQ(Probe(path, ""), c.expected) << c.name;
  }
}

// Boxes and page entries that change the rendered size: inherited from the page tree, cut by the
// crop box, turned, scaled by the user unit, or missing.
TEST_F(PdfCore, RenderedSizesFollowTheBoxesAndEntries) {
  const std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 10 0 R 11 0 R] /Count 8 /MediaBox [0 0 200 250] >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Rotate 90 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [10 20 310 420] /CropBox [0 0 110 220] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /UserUnit 2 >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [8 0 R 9 0 R] /Count 2 /MediaBox [0 0 50 60] /Rotate 270 >>",
      "<< /Type /Page /Parent 7 0 R >>",
      "<< /Type /Page /Parent 7 0 R /MediaBox [0 0 300 400] /Rotate -450 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [400 500 0 0] /Rotate 180 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0 0] >>",
  };
  const float sizes[][2] = {{200, 250}, {400, 300}, {100, 200}, {1224, 1584},
                            {60, 50},   {400, 300}, {400, 500}, {612, 792}};
  std::string path = folder_.Write("boxes.pdf", HandWrittenPdf(objects));
  int handle = open_(path.c_str(), "");
  ASSERT_GT(handle, 0);
  ASSERT_EQ(pages_(handle), 8);
  for (int page = 1; page <= 8; ++page) {
    float width = 0, height = 0;
    ASSERT_EQ(size_(handle, page, &width, &height), 1) << page;
    EXPECT_FLOAT_EQ(width, sizes[page - 1][0]) << page;
    EXPECT_FLOAT_EQ(height, sizes[page - 1][1]) << page;
  }
  close_(handle);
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
