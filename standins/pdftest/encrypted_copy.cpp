/*
 * Writes encrypted copies of PDF documents with qpdf and builds the tables of password cases the
 * tests run against them. EncryptPdfCopy opens both files by narrow path converted through
 * AnsiToUtf16, has qpdf read the source and write the target under the chosen cipher, and reports
 * any qpdf exception as failure. Each of the three case tables is built once, on its first call,
 * into a function-local static. A case pairs a cipher and the stored user and owner password bytes
 * with the passwords a user might type and whether each should open the document.
 */
#include "standins/pdftest/encrypted_copy.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "foundation/handles.h"
#include "foundation/text.h"
#include "tests/utf8_text.h"

namespace {

// An open that fails gives an empty UniqueStdioFile, which EncryptPdfCopy tests before use.
UniqueStdioFile OpenStream(const std::string& path, const wchar_t* mode) {
  return UniqueStdioFile(_wfopen(AsWide(AnsiToUtf16(path)), mode));
}

// Every branch grants all permissions and full printing, so cases differ only in cipher and
// passwords; in the AES-128 call the two trailing trues ask for encrypted metadata and AES.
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
  // The target is opened, and so truncated or created, before the source is checked, so a missing
  // source still leaves an empty target file.
  if (!in || !out) return false;
  try {
    QPDF pdf;
    // close_file is false: the FILE handles stay owned by the UniqueStdioFile wrappers, which
    // close them after qpdf is done; "source" and "target" only label qpdf's messages.
    pdf.processFile("source", in.get(), false);
    QPDFWriter writer(pdf, "target", out.get(), false);
    SetCipher(writer, cipher, userPassword.c_str(), ownerPassword.c_str());
    writer.write();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

namespace {

constexpr PdfCipher kEveryCipher[] = {PdfCipher::Rc4Bits40, PdfCipher::Rc4Bits128, PdfCipher::Aes128,
                                      PdfCipher::Aes256};

// Order matters: PasswordsWithUncommonBytes uses the whole list and the list without its last
// character.
const char8_t* const kUncommonCharacters[] = {u8"中", u8"学", u8"生", u8"子", u8"也", u8"期",
                                              u8"知", u8"此", u8"正", u8"感", u8"经"};

// A Latin password as the user types it and as other programs store it for the older ciphers.
struct LatinPassword {
  const char8_t* text;
  const char* pdfDocEncoding;
};

// The escape is split into two literals so that the hex escape does not swallow the digits 100.
const LatinPassword kLatinPasswords[] = {{u8"café", "caf\xE9"}, {u8"€100", "\xA0" "100"}, {u8"ü", "\xFC"}};

// AES-256 stores passwords as UTF-8, the older ciphers the single-byte form: café becomes five
// bytes under AES-256 and four under the others.
std::string StoredLatin(PdfCipher cipher, const LatinPassword& password) {
  return cipher == PdfCipher::Aes256 ? Utf8(password.text) : password.pdfDocEncoding;
}

}  // namespace

// Four cases per cipher, sixteen in all.
const std::vector<EncryptedCase>& PasswordsWithUncommonBytes() {
  static const std::vector<EncryptedCase> cases = [] {
    std::string all, allButLast;
    // When the loop ends, allButLast holds every character but the last, so typing it must be
    // refused.
    for (const char8_t* character : kUncommonCharacters) {
      allButLast = all;
      all += Utf8(character);
    }
    const std::string typed = Utf8ToAnsi(all), typedButLast = Utf8ToAnsi(allButLast);
    std::vector<EncryptedCase> made;
    for (PdfCipher cipher : kEveryCipher) {
      // Stored as UTF-8 but tried as the converter's code-page-936 text, the full text must open,
      // the shortened one must not, and the owner password opens as well.
      made.push_back({cipher, all, "owner", {{typed, true}, {typedButLast, false}, {"owner", true}}});
      made.push_back({cipher, typed, "owner", {{typed, true}, {typedButLast, false}}});
      const LatinPassword &cafe = kLatinPasswords[0], &euro = kLatinPasswords[1], &u = kLatinPasswords[2];
      // Puts café as the user and €100 as the owner password in the same document; plain ASCII
      // "cafe" must fail.
      made.push_back({cipher, StoredLatin(cipher, cafe), StoredLatin(cipher, euro),
                      {{Utf8ToAnsi(Utf8(cafe.text)), true}, {Utf8ToAnsi(Utf8(euro.text)), true}, {"cafe", false}}});
      made.push_back({cipher, StoredLatin(cipher, u), "owner", {{Utf8ToAnsi(Utf8(u.text)), true}, {"u", false}}});
    }
    return made;
  }();
  return cases;
}

// Three ciphers, each with eleven characters in two forms plus three Latin passwords: 75 cases.
const std::vector<EncryptedCase>& OlderCiphersAndCharacter() {
  static const std::vector<EncryptedCase> cases = [] {
    std::vector<EncryptedCase> made;
    for (PdfCipher cipher : {PdfCipher::Rc4Bits40, PdfCipher::Rc4Bits128, PdfCipher::Aes128}) {
      for (const char8_t* character : kUncommonCharacters) {
        std::string typed = Utf8ToAnsi(Utf8(character));
        made.push_back({cipher, Utf8(character), "owner", {{typed, true}}});
        made.push_back({cipher, typed, "owner", {{typed, true}}});
      }
      for (const LatinPassword& latin : kLatinPasswords) {
        made.push_back({cipher, StoredLatin(cipher, latin), "owner", {{Utf8ToAnsi(Utf8(latin.text)), true}}});
      }
    }
    return made;
  }();
  return cases;
}

const std::vector<EncryptedCase>& EveryCipherAndPasswordForm() {
  static const std::vector<EncryptedCase> cases = [] {
    // Twelve hand-written cases; the quoted one checks that quotes and a comma inside a password
    // are matched as plain bytes and that its prefixes are refused.
    std::vector<EncryptedCase> made = {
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
    return made;
  }();
  return cases;
}
