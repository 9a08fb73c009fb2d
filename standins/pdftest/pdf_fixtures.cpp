/*
 * Writes the test PDFs in two ways. MakeTestPdf draws pages with libharu and reads the saved file
 * back from libharu's memory stream, while MakeImagePdf and MakeIncrementallyDrawnPdf write the
 * file text directly through RawPdf, which records each object's offset and closes each revision
 * with a cross-reference section and trailer. Both paths end in WriteBytes. RawPdf's trailer
 * always names object 1 as /Root, so the hand-written files put the catalog there and the page
 * tree in object 2.
 */
#include "standins/pdftest/pdf_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <type_traits>
#include <vector>

#include <hpdf.h>

#include "foundation/handles.h"

namespace {

// Errors are not acted on in the handler; DrawPage and MakeTestPdf detect them through return
// codes and HPDF_GetError.
void IgnoreHpdfError(HPDF_STATUS, HPDF_STATUS, void*) {}

struct DocFree {
  void operator()(HPDF_Doc doc) const noexcept { HPDF_Free(doc); }
};
using DocPtr = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocFree>;

// number counts from 1; it sets the bar length and picks the page size.
bool DrawPage(HPDF_Doc doc, int number, const PdfFixture& fixture) {
  HPDF_Page page = HPDF_AddPage(doc);
  if (!page) return false;
  PageSize size{fixture.pageSize, fixture.pageSize};
  // Sizes repeat in turn: with two sizes, page 3 takes entry 0 again.
  if (!fixture.pageSizes.empty()) size = fixture.pageSizes[(number - 1) % fixture.pageSizes.size()];
  HPDF_Page_SetWidth(page, size.width);
  HPDF_Page_SetHeight(page, size.height);
  HPDF_Page_SetRGBFill(page, 0, 0, 0);
  // PDF y runs upward, so top offsets are subtracted from the height: on a 200-point page the bar
  // spans y 20 to 60, and page 5's bar is 40 points long.
  HPDF_Page_Rectangle(page, kBarLeft, size.height - kBarTop - kBarHeight, kBarStep * number, kBarHeight);
  HPDF_Page_Fill(page);
  if (fixture.slants) {
    // Lines at 45 degrees, 23 points apart, placed from the top left corner: from one row of
    // pixels to the next they move a pixel across, and pages of one width but other heights share
    // their top rows.
    HPDF_Page_SetLineWidth(page, 0.7f);
    // Starts far enough left that the lines reach the bottom left corner: for a height of 200 the
    // first line runs from x -207 at the top to -7 at the bottom.
    for (float x = -23 * static_cast<int>(size.height / 23 + 1); x < size.width; x += 23) {
      HPDF_Page_MoveTo(page, x, size.height);
      HPDF_Page_LineTo(page, x + size.height, 0);
    }
    HPDF_Page_Stroke(page);
  }
  if (!fixture.chineseText.empty()) {
    HPDF_Font font = HPDF_GetFont(doc, "SimSun", "GBK-EUC-H");
    if (!font) return false;
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, font, 36);
    // The baseline sits 8 points above kTextBottom's distance from the top: y 138 on a 200-point
    // page.
    HPDF_Page_TextOut(page, kTextLeft, size.height - kTextBottom + 8, fixture.chineseText.c_str());
    HPDF_Page_EndText(page);
  }
  if (fixture.textLines > 0) {
    HPDF_Font font = HPDF_GetFont(doc, "Helvetica", nullptr);
    if (!font) return false;
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, font, 9);
    float y = size.height - kBarTop - kBarHeight - 20;
    // Lines start 20 points under the bar and stop above y 20, so a 200-point page starts at y 0
    // and gets none.
    for (int line = 0; line < fixture.textLines && y > 20; ++line, y -= 11) {
      HPDF_Page_TextOut(page, 30, y, "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs.");
    }
    HPDF_Page_EndText(page);
  }
  // The ignoring handler leaves drawing errors in the document's error state, which this checks
  // once for the whole page.
  return HPDF_GetError(doc) == HPDF_OK;
}

std::string StreamObject(const std::string& entries, const std::string& data) {
  // /Length counts only the data bytes; the newline before endstream is not part of the stream.
  return "<<" + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string ImageObject(const char* filter, const std::string& data, int pixels) {
  std::string size = std::to_string(pixels);
  // Only the JPEG image is given a colour space and bit depth; the JPEG 2000 codestream is left to
  // carry its own.
  std::string colour = std::string(filter) == "DCTDecode" ? " /ColorSpace /DeviceRGB /BitsPerComponent 8" : "";
  return StreamObject(" /Type /XObject /Subtype /Image /Width " + size + " /Height " + size + colour + " /Filter /" +
                          filter,
                      data);
}

// A PDF written object by object, each revision closed by a cross-reference section of the objects
// written since the one before and a trailer pointing back to it.
class RawPdf {
 public:
  explicit RawPdf(const std::string& header) : bytes_(header) {}
  void Object(int number, const std::string& body) {
    // The offset is that of the "N 0 obj" line, as the cross-reference entry needs.
    offsets_.emplace_back(number, bytes_.size());
    bytes_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  // size: the trailer's /Size; previous: the offset of the revision before (0: none). Returns this
  // section's offset.
  size_t Section(int size, size_t previous = 0) {
    const size_t start = bytes_.size();
    // Sorting lets consecutive object numbers share a subsection: objects 3 and 4 with the free
    // entry give subsections "0 1" and "3 2".
    std::sort(offsets_.begin(), offsets_.end());
    // Every section starts with object 0 as the head of the free list, generation 65535.
    offsets_.insert(offsets_.begin(), {0, 0});
    bytes_ += "xref\n";
    for (size_t run = 0; run < offsets_.size();) {
      size_t end = run + 1;
      while (end < offsets_.size() && offsets_[end].first == offsets_[end - 1].first + 1) ++end;
      bytes_ += std::to_string(offsets_[run].first) + " " + std::to_string(end - run) + "\n";
      for (size_t i = run; i < end; ++i) {
        const bool free = offsets_[i].first == 0;
        char entry[32];
        // Each entry is exactly 20 bytes: a ten-digit offset, a five-digit generation, the type
        // letter, a space and a newline.
        snprintf(entry, sizeof entry, "%010u %05u %c \n", static_cast<unsigned>(offsets_[i].second),
                 free ? 65535u : 0u, free ? 'f' : 'n');
        bytes_ += entry;
      }
      run = end;
    }
    // Cleared so the next section lists only objects written after this one.
    offsets_.clear();
    bytes_ += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R" +
              (previous ? " /Prev " + std::to_string(previous) : std::string()) + " >>\nstartxref\n" +
              std::to_string(start) + "\n%%EOF\n";
    return start;
  }
  std::vector<unsigned char> Bytes() const { return std::vector<unsigned char>(bytes_.begin(), bytes_.end()); }

 private:
  std::string bytes_;
  std::vector<std::pair<int, size_t>> offsets_;
};

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  // CREATE_ALWAYS replaces any existing file; the whole file goes out in one WriteFile, which must
  // report every byte written.
  UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

}  // namespace

bool MakeTestPdf(const std::string& path, const PdfFixture& fixture) {
  DocPtr doc(HPDF_New(IgnoreHpdfError, nullptr));
  if (!doc) return false;
  // Compresses page streams, so the text and drawings are not readable in the raw file.
  HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);
  if (!fixture.chineseText.empty() &&
      (HPDF_UseCNSFonts(doc.get()) != HPDF_OK || HPDF_UseCNSEncodings(doc.get()) != HPDF_OK)) {
    return false;
  }
  for (int number = 1; number <= fixture.pages; ++number) {
    if (!DrawPage(doc.get(), number, fixture)) return false;
  }
  if (!fixture.ownerPassword.empty()) {
    // Encryption is added only when an owner password is given; libharu takes the owner password
    // first, and revision 3 with a 16-byte key is 128-bit RC4.
    if (HPDF_SetPassword(doc.get(), fixture.ownerPassword.c_str(), fixture.userPassword.c_str()) != HPDF_OK ||
        HPDF_SetEncryptionMode(doc.get(), HPDF_ENCRYPT_R3, 16) != HPDF_OK) {
      return false;
    }
  }
  if (HPDF_SaveToStream(doc.get()) != HPDF_OK) return false;
  std::vector<unsigned char> bytes(HPDF_GetStreamSize(doc.get()));
  HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
  // Reading the whole stream may end with HPDF_STREAM_EOF, which counts as success; size then
  // holds the bytes actually read.
  HPDF_STATUS read = HPDF_ReadFromStream(doc.get(), bytes.data(), &size);
  if (read != HPDF_OK && read != HPDF_STREAM_EOF) return false;
  bytes.resize(size);
  return WriteBytes(path, bytes);
}

bool MakeImagePdf(const std::string& path, const std::string& j2k, const std::string& jpeg, int pixels,
                  int pages) {
  // Each matrix scales the unit image to 100 points and places it at y 100, so J fills the top
  // left and D the top right quarter of the 200-point page.
  const std::string content = "q 100 0 0 100 0 100 cm /J Do Q q 100 0 0 100 100 100 cm /D Do Q";
  std::string kids;
  // Page k owns objects 3 + 4k to 6 + 4k: page, contents, JPEG 2000 image and JPEG image; two
  // pages give kids 3 and 7.
  for (int page = 0; page < pages; ++page) kids += std::to_string(3 + 4 * page) + " 0 R ";
  RawPdf pdf("%PDF-1.5\n");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  for (int page = 0; page < pages; ++page) {
    const int first = 3 + 4 * page;
    auto ref = [first](int k) { return std::to_string(first + k) + " 0 R"; };
    pdf.Object(first, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + ref(1) +
                          " /Resources << /XObject << /J " + ref(2) + " /D " + ref(3) + " >> >> >>");
    pdf.Object(first + 1, StreamObject("", content));
    pdf.Object(first + 2, ImageObject("JPXDecode", j2k, pixels));
    pdf.Object(first + 3, ImageObject("DCTDecode", jpeg, pixels));
  }
  // /Size is one past the highest object number: 11 for two pages.
  pdf.Section(3 + 4 * pages);
  return WriteBytes(path, pdf.Bytes());
}

bool MakeIncrementallyDrawnPdf(const std::string& path, int pages) {
  const float side = 200;
  std::string kids;
  for (int page = 0; page < pages; ++page) kids += std::to_string(3 + page) + " 0 R ";
  RawPdf pdf("%PDF-1.4\n");
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  const std::string box = " /MediaBox [0 0 " + std::to_string(static_cast<int>(side)) + " " +
                          std::to_string(static_cast<int>(side)) + "]";
  for (int page = 0; page < pages; ++page) pdf.Object(3 + page, "<< /Type /Page /Parent 2 0 R" + box + " >>");
  // The first revision holds objects 1 to 2 + pages; its section offset becomes the update's
  // /Prev.
  const size_t first = pdf.Section(3 + pages);

  const int contents = 3 + pages;
  for (int page = 0; page < pages; ++page) {
    // The update reuses the page object numbers, so readers take these later versions with
    // contents over the empty ones.
    pdf.Object(3 + page, "<< /Type /Page /Parent 2 0 R" + box + " /Contents " + std::to_string(contents + page) +
                             " 0 R >>");
  }
  for (int page = 0; page < pages; ++page) {
    char bar[96];
    snprintf(bar, sizeof bar, "0 g %g %g %g %g re f\n", kBarLeft, side - kBarTop - kBarHeight, kBarStep * (page + 1),
             kBarHeight);
    // Small grey squares above the bar: drawing of some size, so that the update is most of the file.
    std::string drawing = bar;
    drawing += "0.6 g\n";
    for (int k = 0; k < 300; ++k) {
      char square[48];
      // Squares land at x 10 to 189 and y 70 to 189, all above the bar, which ends at y 60.
      snprintf(square, sizeof square, "%d %d 2 2 re f\n", 10 + k * 7 % 180, 70 + k * 3 % 120);
      drawing += square;
    }
    pdf.Object(contents + page, StreamObject("", drawing));
  }
  // Chains the update back to the first revision through /Prev.
  pdf.Section(contents + pages, first);
  return WriteBytes(path, pdf.Bytes());
}
