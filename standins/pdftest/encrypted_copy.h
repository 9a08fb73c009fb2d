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
  std::string given;
  bool opens;
};

// A cipher with its stored passwords: the bytes the writing program chose, code-page-936, UTF-8 or
// the PDF's own Latin encoding.
struct EncryptedCase {
  PdfCipher cipher;
  std::string user;
  std::string owner;
  std::vector<PasswordTry> tries;
};

// Every cipher with Latin and Chinese passwords, stored in both forms, and a document with only an
// owner password: what the PDF library opens, the rasteriser must open too.
const std::vector<EncryptedCase>& EveryCipherAndPasswordForm();

// Every cipher with passwords whose bytes the PDF's Latin encoding has no character for (0x9F and
// 0xAD in the UTF-8 of 中学生子也期知此正感, 0xAD in the code-page-936 of 经), stored as UTF-8
// and as code-page-936, and Latin passwords (café, €100, ü) stored as other programs store them:
// in the PDF's Latin encoding for the older ciphers, UTF-8 for AES-256.
const std::vector<EncryptedCase>& PasswordsWithUncommonBytes();

// The same one character at a time, for the older ciphers (RC4 and AES-128), whose passwords the
// renderer converted: each of those characters alone as the user password, in both forms, and each
// Latin password alone.
const std::vector<EncryptedCase>& OlderCiphersAndCharacter();
