#include "standins/pdftest/pdf_fixtures.h"

#include <cstdio>
#include <memory>
#include <type_traits>
#include <vector>

#include <hpdf.h>

#include "foundation/handles.h"

namespace {

void IgnoreHpdfError(HPDF_STATUS, HPDF_STATUS, void*) {}

struct DocFree {
  void operator()(HPDF_Doc doc) const noexcept { HPDF_Free(doc); }
};
using DocPtr = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocFree>;

bool DrawPage(HPDF_Doc doc, int number, const PdfFixture& fixture) {
  HPDF_Page page = HPDF_AddPage(doc);
  if (!page) return false;
  PageSize size{fixture.pageSize, fixture.pageSize};
  if (!fixture.pageSizes.empty()) size = fixture.pageSizes[(number - 1) % fixture.pageSizes.size()];
  HPDF_Page_SetWidth(page, size.width);
  HPDF_Page_SetHeight(page, size.height);
  HPDF_Page_SetRGBFill(page, 0, 0, 0);
  HPDF_Page_Rectangle(page, kBarLeft, size.height - kBarTop - kBarHeight, kBarStep * number, kBarHeight);
  HPDF_Page_Fill(page);
  if (fixture.slants) {
    // Lines at 45 degrees, 23 points apart, placed from the top left corner: from one row of
    // pixels to the next they move a pixel across, and pages of one width but other heights share
    // their top rows.
    HPDF_Page_SetLineWidth(page, 0.7f);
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
    HPDF_Page_TextOut(page, kTextLeft, size.height - kTextBottom + 8, fixture.chineseText.c_str());
    HPDF_Page_EndText(page);
  }
  if (fixture.textLines > 0) {
    HPDF_Font font = HPDF_GetFont(doc, "Helvetica", nullptr);
    if (!font) return false;
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, font, 9);
    float y = size.height - kBarTop - kBarHeight - 20;
    for (int line = 0; line < fixture.textLines && y > 20; ++line, y -= 11) {
      HPDF_Page_TextOut(page, 30, y, "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs.");
    }
    HPDF_Page_EndText(page);
  }
  return HPDF_GetError(doc) == HPDF_OK;
}

std::string ImageObject(const char* filter, const std::string& data, int pixels) {
  std::string size = std::to_string(pixels);
  std::string colour = std::string(filter) == "DCTDecode" ? " /ColorSpace /DeviceRGB /BitsPerComponent 8" : "";
  return "<< /Type /XObject /Subtype /Image /Width " + size + " /Height " + size + colour + " /Filter /" + filter +
         " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

}  // namespace

bool MakeTestPdf(const std::string& path, const PdfFixture& fixture) {
  DocPtr doc(HPDF_New(IgnoreHpdfError, nullptr));
  if (!doc) return false;
  HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);
  if (!fixture.chineseText.empty() &&
      (HPDF_UseCNSFonts(doc.get()) != HPDF_OK || HPDF_UseCNSEncodings(doc.get()) != HPDF_OK)) {
    return false;
  }
  for (int number = 1; number <= fixture.pages; ++number) {
    if (!DrawPage(doc.get(), number, fixture)) return false;
  }
  if (!fixture.ownerPassword.empty()) {
    if (HPDF_SetPassword(doc.get(), fixture.ownerPassword.c_str(), fixture.userPassword.c_str()) != HPDF_OK ||
        HPDF_SetEncryptionMode(doc.get(), HPDF_ENCRYPT_R3, 16) != HPDF_OK) {
      return false;
    }
  }
  if (HPDF_SaveToStream(doc.get()) != HPDF_OK) return false;
  std::vector<unsigned char> bytes(HPDF_GetStreamSize(doc.get()));
  HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
  HPDF_STATUS read = HPDF_ReadFromStream(doc.get(), bytes.data(), &size);
  if (read != HPDF_OK && read != HPDF_STREAM_EOF) return false;
  bytes.resize(size);
  return WriteBytes(path, bytes);
}

bool MakeImagePdf(const std::string& path, const std::string& j2k, const std::string& jpeg, int pixels,
                  int pages) {
  const std::string content = "q 100 0 0 100 0 100 cm /J Do Q q 100 0 0 100 100 100 cm /D Do Q";
  std::string kids;
  for (int page = 0; page < pages; ++page) kids += std::to_string(3 + 4 * page) + " 0 R ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>",
  };
  for (int page = 0; page < pages; ++page) {
    auto ref = [page](int k) { return std::to_string(3 + 4 * page + k) + " 0 R"; };
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + ref(1) +
                      " /Resources << /XObject << /J " + ref(2) + " /D " + ref(3) + " >> >> >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    objects.push_back(ImageObject("JPXDecode", j2k, pixels));
    objects.push_back(ImageObject("DCTDecode", jpeg, pixels));
  }
  std::string pdf = "%PDF-1.5\n";
  std::vector<size_t> offsets;
  int number = 1;
  for (const std::string& object : objects) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(number++) + " 0 obj\n" + object + "\nendobj\n";
  }
  size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char entry[32];
    snprintf(entry, sizeof entry, "%010u 00000 n \n", static_cast<unsigned>(offset));
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return WriteBytes(path, std::vector<unsigned char>(pdf.begin(), pdf.end()));
}
