// Test documents made with libharu: pages (square unless told otherwise) whose black bar at the bottom is as long as the
// page number, optional Chinese text in a font that is not embedded, optional passwords.
#pragma once

#include <string>
#include <vector>

struct PageSize {
  float width, height;           // points
};

struct PdfFixture {
  int pages = 1;
  float pageSize = 200;          // points, width and height
  std::vector<PageSize> pageSizes;   // when given, page n takes entry (n - 1) mod count instead
  std::string chineseText;       // code-page-936 text drawn near the top in a non-embedded font
  int textLines = 0;             // lines of small Latin text below the bar (for benchmarks)
  bool slants = false;           // thin slanted lines over the whole page from its top: no two rows
                                 // of a render alike
  std::string ownerPassword;     // both empty: not encrypted
  std::string userPassword;
};

// Bar geometry in points from the top left corner of a page.
constexpr float kBarLeft = 10;
constexpr float kBarTop = 140;
constexpr float kBarHeight = 40;
constexpr float kBarStep = 8;    // bar length per page number
// Where the Chinese text lies, in points from the top left corner.
constexpr float kTextLeft = 10;
constexpr float kTextTop = 20;
constexpr float kTextBottom = 70;

bool MakeTestPdf(const std::string& path, const PdfFixture& fixture);
// 200-point pages, each with a JPEG 2000 codestream drawn over its top left quarter and a JPEG file
// over its top right quarter, both square RGB images of the given pixel size. Every page has image
// objects of its own, so that each page decodes its images anew.
bool MakeImagePdf(const std::string& path, const std::string& j2k, const std::string& jpeg, int pixels,
                  int pages = 1);
// A document of 200-point pages whose drawing came with an incremental update: its first revision
// holds empty pages; the update appended after it replaces every page by one whose content stream
// draws its bar (as MakeTestPdf's pages do) and a field of small grey squares above it. The update
// holds the page objects first and then their content streams, in object-number order as
// incremental writers save them, and makes up most of the file: a copy cut short keeps the first
// revision whole but loses the drawing of the later pages.
bool MakeIncrementallyDrawnPdf(const std::string& path, int pages);
