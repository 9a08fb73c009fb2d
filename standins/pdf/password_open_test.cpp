// Opening encrypted documents with the password the converter gives (code-page-936 text), in the
// rasteriser's own process: every form the PDF library tries, the renderer tries too.
#include <gtest/gtest.h>

#include "foundation/text.h"
#include "standins/pdfkit/pdf_document.h"
#include "standins/pdftest/encrypted_copy.h"
#include "standins/pdftest/pdf_fixtures.h"
#include "tests/test_folder.h"

namespace {

std::wstring Wide(const std::string& ansi) { return std::wstring(AsWide(AnsiToUtf16(ansi))); }

PdfOpenResult Open(fz_context* ctx, const std::string& path, const std::string& password) {
  DocumentPtr doc;
  return OpenPdf(ctx, Wide(path), Wide(password), &doc, nullptr);
}

}  // namespace

// Each character whose UTF-8 or code-page-936 bytes the renderer's own conversion dropped (0x9F,
// 0xAD), stored in both forms, alone for the older ciphers and all together for every cipher, and
// Latin passwords in the PDF's own encoding.
TEST(PasswordOpen, PasswordsWithUncommonBytes) {
  TestFolder folder;
  std::string plain = folder / "plain.pdf";
  ASSERT_TRUE(MakeTestPdf(plain, PdfFixture()));
  ContextPtr ctx = NewRendererContext();
  ASSERT_TRUE(ctx);
  std::vector<EncryptedCase> cases = OlderCiphersAndCharacter();
  cases.insert(cases.end(), PasswordsWithUncommonBytes().begin(), PasswordsWithUncommonBytes().end());
  int n = 0;
  for (const EncryptedCase& c : cases) {
    std::string locked = folder / ("字 " + std::to_string(n++) + ".pdf");
    ASSERT_TRUE(EncryptPdfCopy(plain, locked, c.cipher, c.user, c.owner));
    for (const PasswordTry& t : c.tries) {
      EXPECT_EQ(Open(ctx.get(), locked, t.given), t.opens ? PdfOpenResult::Opened : PdfOpenResult::PasswordNeeded)
          << "case " << n << " [" << t.given << "]";
    }
    EXPECT_EQ(Open(ctx.get(), locked, "wrong"), PdfOpenResult::PasswordNeeded) << "case " << n;
  }
}
