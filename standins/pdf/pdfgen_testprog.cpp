// Writes a benchmark document:  pdfgen_testprog.exe OUT.pdf PAGES
// Square 842-point pages with a page-number bar, a Chinese line in a font that is not embedded and
// a page of text.
#include <cstdlib>

#include "standins/pdftest/pdf_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  PdfFixture fixture;
  fixture.pages = std::atoi(argv[2]);
  fixture.pageSize = 842;
  fixture.chineseText = "青禾转换速度测试页";
  fixture.textLines = 55;
  return MakeTestPdf(argv[1], fixture) ? 0 : 1;
}
