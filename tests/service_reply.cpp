/*
 * Encodes a JSON reply as the service does: standard Base64, then a character translation between
 * the two reply alphabets.
 */
#include "tests/service_reply.h"

#include "foundation/startup_reply.h"

std::string Base64Encode(const std::string& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(value >> 18) & 63];
    out += alphabet[(value >> 12) & 63];
    // Missing input bytes become '=': "ab" gives value 0x616200 and "YWI=".
    out += i + 1 < bytes.size() ? alphabet[(value >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[value & 63] : '=';
  }
  return out;
}

std::string EncodeServiceReply(const std::string& utf8Json) {
  return TranslateCharacters(Base64Encode(utf8Json), ReplyTargetAlphabet, ReplySourceAlphabet);
}
