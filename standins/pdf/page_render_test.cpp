// Pages drawn in bands, here with band sizes far below the real ones so that small pages are cut
// into many bands, against the same pages drawn whole.
#include "standins/pdf/page_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/files.h"
#include "foundation/text.h"
#include "standins/pdfkit/pdf_document.h"
#include "standins/pdftest/decoded_image.h"
#include "standins/pdftest/pdf_fixtures.h"
#include "tests/test_folder.h"

namespace {

std::wstring Wide(const std::string& ansi) { return std::wstring(AsWide(AnsiToUtf16(ansi))); }

TextArray PageFiles(const std::string& folder) {
  TextArray names;
  FindFiles(folder, "*", &names, true, false, false);
  SortTextArray(names);
  return names;
}

// Every page of the document rendered into folder\p_NNNN.format, with the given band size.
bool Render(const std::string& pdf, const std::string& folder, const char* format, int pages,
            unsigned long long bandBytes, std::string* reason) {
  ContextPtr ctx = NewRendererContext();
  DocumentPtr doc;
  if (!ctx || OpenPdf(ctx.get(), Wide(pdf), L"", &doc, reason) != PdfOpenResult::Opened) return false;
  PageRenderJob job;
  job.ctx = ctx.get();
  job.doc = doc.get();
  job.pdfPath = Wide(pdf);
  job.first = 1;
  job.last = pages;
  job.dpi = 150;
  job.format = Wide(format);
  job.outputBase = Wide(folder + "\\p");
  job.bandBytes = bandBytes;
  std::vector<std::wstring> written;
  return RenderPages(job, &written, reason);
}

// Slanted lines make every row unlike its neighbours, so a band one row off, or two bands in each
// other's place, changes pixels: a row down, the lines move a pixel across, which changes their
// pixels by up to the whole range. The renderer smooths a line's edges a little differently when
// it draws a band (by up to about 20 levels), so the pixels must be the whole pages' within far
// less than a row's move. Bands of one row, of a few rows with a short last band, and of all rows but
// a few; pages of two shapes, so that one band size gives each page other band heights.
TEST(PageRender, PagesDrawnInBandsAreThePagesDrawnWhole) {
  TestFolder folder;
  PdfFixture fixture;
  fixture.pages = 2;
  fixture.pageSizes = {{230, 170}, {170, 230}};
  fixture.slants = true;
  std::string pdf = folder / "slants.pdf";
  ASSERT_TRUE(MakeTestPdf(pdf, fixture));
  // At 150 dpi the pages are about 480 x 355 and 355 x 480 pixels: rows of about 1440 and 1065
  // bytes. Bands of one row; of 6 and 9 rows; of all but the last few rows.
  const unsigned long long bandSizes[] = {1, 1440 * 7 - 1, 1440 * 352};
  for (const char* format : {"png", "jpg", "bmp", "tif"}) {
    SCOPED_TRACE(format);
    const int tolerance = std::string(format) == "jpg" ? 48 : 32;
    std::string reason;
    std::string whole = folder.MakeFolder(std::string("whole-") + format);
    ASSERT_TRUE(Render(pdf, whole, format, fixture.pages, kBandBytes, &reason)) << reason;
    TextArray reference = PageFiles(whole);
    ASSERT_EQ(reference.size(), 2u);
    for (unsigned long long bandBytes : bandSizes) {
      SCOPED_TRACE(bandBytes);
      std::string banded = folder.MakeFolder(std::string(format) + "-" + std::to_string(bandBytes));
      ASSERT_TRUE(Render(pdf, banded, format, fixture.pages, bandBytes, &reason)) << reason;
      TextArray files = PageFiles(banded);
      ASSERT_EQ(files.size(), 2u);
      for (size_t page = 0; page < files.size(); ++page) {
        SCOPED_TRACE(page + 1);
        EXPECT_EQ(GetFileName(files[page], true), GetFileName(reference[page], true));
        DecodedImage expected = DecodeImage(Wide(reference[page]));
        DecodedImage got = DecodeImage(Wide(files[page]));
        ASSERT_TRUE(expected.ok && got.ok);
        ASSERT_EQ(got.width, expected.width);
        ASSERT_EQ(got.height, expected.height);
        int worst = 0, worstAt = 0;
        for (size_t i = 0; i < got.pixels.size(); ++i) {
          COLORREF a = got.pixels[i], b = expected.pixels[i];
          int difference = std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                                     std::abs(GetBValue(a) - GetBValue(b))});
          if (difference > worst) worst = difference, worstAt = static_cast<int>(i);
        }
        EXPECT_LE(worst, tolerance) << "at " << worstAt % got.width << "," << worstAt / got.width;
      }
    }
  }
}

}  // namespace
