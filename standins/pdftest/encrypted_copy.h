// Encrypted copies of test documents, written by the PDF structure library in every cipher a
// document may use.
#pragma once

#include <string>

enum class PdfCipher { Rc4Bits40, Rc4Bits128, Aes128, Aes256 };

// Copies an unencrypted document at source (code-page-936 path) to target, encrypted; the
// passwords are stored exactly as the bytes given.
bool EncryptPdfCopy(const std::string& source, const std::string& target, PdfCipher cipher,
                    const std::string& userPassword, const std::string& ownerPassword);
