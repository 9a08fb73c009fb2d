#include "standins/pdftest/encrypted_copy.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "foundation/handles.h"
#include "foundation/text.h"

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
