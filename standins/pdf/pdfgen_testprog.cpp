// Writes a benchmark document:  pdfgen_testprog.exe OUT.pdf PAGES [WIDTH HEIGHT]
// Pages with a page-number bar, a Chinese line in a font that is not embedded and a page of text:
// square 842-point pages, or WIDTH x HEIGHT points (842 1191 for A3, 1191 1684 for A2).
#include <cstdlib>

#include "standins/pdftest/pdf_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) return 2;
  PdfFixture fixture;
  fixture.pages = std::atoi(argv[2]);
  fixture.pageSize = 842;
  if (argc == 5) fixture.pageSizes = {{static_cast<float>(std::atof(argv[3])), static_cast<float>(std::atof(argv[4]))}};
  fixture.chineseText = "青禾转换速度测试页";
  fixture.textLines = 55;
  return MakeTestPdf(argv[1], fixture) ? 0 : 1;
}
