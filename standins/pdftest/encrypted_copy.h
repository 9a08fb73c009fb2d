// Encrypted copies of test documents, written by the PDF structure library in every cipher a
// document may use.
#pragma once

#include <string>
#include <vector>

enum class PdfCipher { Rc4Bits40, Rc4Bits128, Aes128, Aes256 };

// Copies an unencrypted document at source (code-page-936 path) to target, encrypted; the
// passwords are stored exactly as the bytes given.
bool EncryptPdfCopy(const std::string& source, const std::string& target, PdfCipher cipher,
                    const std::string& userPassword, const std::string& ownerPassword);

// One password as the converter gives it (code-page-936 text), and whether the document opens.
struct PasswordTry {
  const char* given;
  bool opens;
};

// A cipher with its stored passwords: the bytes the writing program chose, code-page-936 or UTF-8.
struct EncryptedCase {
  PdfCipher cipher;
  const char* user;
  const char* owner;
  std::vector<PasswordTry> tries;
};

// Every cipher with Latin and Chinese passwords, stored in both forms, and a document with only an
// owner password: what the PDF library opens, the rasteriser must open too.
const std::vector<EncryptedCase>& EveryCipherAndPasswordForm();
