#include "standins/pdftest/encrypted_copy.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "foundation/handles.h"
#include "foundation/text.h"
#include "tests/utf8_text.h"

namespace {

UniqueStdioFile OpenStream(const std::string& path, const wchar_t* mode) {
  return UniqueStdioFile(_wfopen(AsWide(AnsiToUtf16(path)), mode));
}

void SetCipher(QPDFWriter& writer, PdfCipher cipher, const char* user, const char* owner) {
  switch (cipher) {
    case PdfCipher::Rc4Bits40:
      writer.setR2EncryptionParametersInsecure(user, owner, true, true, true, true);
      break;
    case PdfCipher::Rc4Bits128:
      writer.setR3EncryptionParametersInsecure(user, owner, true, true, true, true, true, true, qpdf_r3p_full);
      break;
    case PdfCipher::Aes128:
      writer.setR4EncryptionParametersInsecure(user, owner, true, true, true, true, true, true, qpdf_r3p_full,
                                               true, true);
      break;
    case PdfCipher::Aes256:
      writer.setR6EncryptionParameters(user, owner, true, true, true, true, true, true, qpdf_r3p_full, true);
      break;
  }
}

}  // namespace

bool EncryptPdfCopy(const std::string& source, const std::string& target, PdfCipher cipher,
                    const std::string& userPassword, const std::string& ownerPassword) {
  UniqueStdioFile in = OpenStream(source, L"rb");
  UniqueStdioFile out = OpenStream(target, L"wb");
  if (!in || !out) return false;
  try {
    QPDF pdf;
    pdf.processFile("source", in.get(), false);
    QPDFWriter writer(pdf, "target", out.get(), false);
    SetCipher(writer, cipher, userPassword.c_str(), ownerPassword.c_str());
    writer.write();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

const std::vector<EncryptedCase>& EveryCipherAndPasswordForm() {
  static const std::vector<EncryptedCase> cases = {
      {PdfCipher::Rc4Bits40, "user", "owner", {{"", false}, {"user", true}, {"owner", true}}},
      {PdfCipher::Rc4Bits128, "user", "owner", {{"wrong", false}, {"user", true}, {"owner", true}}},
      {PdfCipher::Aes128, "user", "owner", {{"", false}, {"User", false}, {"user", true}, {"owner", true}}},
      {PdfCipher::Aes256, "user", "owner", {{"", false}, {"use", false}, {"user", true}, {"owner", true}}},
      {PdfCipher::Rc4Bits128, "a \"b\", c", "owner", {{"a \"b\", c", true}, {"a \"b\"", false}, {"a", false}}},
      // Only an owner password: opens without one, whatever is typed.
      {PdfCipher::Aes256, "", "owner", {{"", true}, {"anything", true}}},
      {PdfCipher::Rc4Bits128, "", "owner", {{"", true}, {"anything", true}}},
      // Chinese passwords stored as code-page-936 bytes, and as UTF-8.
      {PdfCipher::Aes128, "密码", "主人", {{"密码", true}, {"主人", true}, {"密", false}}},
      {PdfCipher::Aes256, "密码", "主人", {{"密码", true}, {"主人", true}}},
      {PdfCipher::Rc4Bits128, Utf8Bytes(u8"密码"), Utf8Bytes(u8"主人"), {{"密码", true}, {"主人", true}, {"", false}}},
      {PdfCipher::Aes128, Utf8Bytes(u8"密码"), Utf8Bytes(u8"主人"), {{"密码", true}, {"主人", true}, {"码密", false}}},
      {PdfCipher::Aes256, Utf8Bytes(u8"密码"), Utf8Bytes(u8"主人"),
       {{"", false}, {"密码", true}, {"主人", true}, {"码密", false}}},
  };
  return cases;
}
