/*
 * Pins the setup cipher to RC4 output computed apart from CryptoAPI and checks its rules on
 * length, empty input, zero bytes and passwords, with both fixed passwords and the build's own.
 */
#include "setup/setup_cipher.h"

#include <gtest/gtest.h>

#include "setup/setup_settings.h"

namespace {

TEST(SetupCipher, MatchesRc4KeyedWithFortyBitsOfTheMd5Hash) {
  // Computed apart from CryptoAPI: RC4 with key MD5(password)[0..4] followed by 11 zero bytes.
  struct Case {
    const char* password;
    std::string text;
    ByteArray expected;
  } cases[] = {
      {"abcdef", "C:/P/app.exe\r\n",
       {0x82, 0xfb, 0x1a, 0x25, 0x9e, 0x52, 0xce, 0x73, 0xd8, 0x0a, 0xb5, 0x5b, 0xee, 0x59}},
      {"QingHe", "青禾\r\n", {0xf6, 0xce, 0x8c, 0xfa, 0xe1, 0xc2}},
  };
  for (const Case& c : cases) {
    // One table serves both directions, so encryption and decryption must each agree with the
    // computed bytes.
    EXPECT_EQ(EncryptText(c.text, c.password), c.expected) << c.password;
    EXPECT_EQ(DecryptToText(c.expected, c.password), c.text) << c.password;
  }
}

TEST(SetupCipher, RoundTripKeepsLengthAndText) {
  for (const std::string text : {"a", "C:\\P\\data\\\r\nC:\\P\\data\\a.dat\r\n", "青禾PDF图片转换器卸载成功！"}) {
    ByteArray data = EncryptText(text, SetupPassword());
    ASSERT_EQ(data.size(), text.size());
    // The ciphertext must differ from the text, showing the bytes were really changed.
    EXPECT_NE(TextOf(data), text);
    EXPECT_EQ(DecryptToText(data, SetupPassword()), text);
  }
}

TEST(SetupCipher, EmptyInputGivesEmptyOutput) {
  EXPECT_TRUE(EncryptText("", "abcdef").empty());
  EXPECT_EQ(DecryptToText({}, "abcdef"), "");
}

TEST(SetupCipher, DecipheredTextEndsAtTheFirstZeroByte) {
  std::string withZero("abc\0def", 7);
  ByteArray data = EncryptText(withZero, "abcdef");
  ASSERT_EQ(data.size(), 7u);
  // Seven bytes go in and out, but the deciphered text stops at the zero, so only abc comes back.
  EXPECT_EQ(DecryptToText(data, "abcdef"), "abc");
}

TEST(SetupCipher, AnotherPasswordGivesOtherText) {
  ByteArray data = EncryptText("C:\\P\\app.exe\r\n", "abcdef");
  std::string other = DecryptToText(data, "abcdeg");
  // Changing one letter of the password must not recover the original text.
  EXPECT_NE(other, "C:\\P\\app.exe\r\n");
}

TEST(SetupCipher, BuildPasswordIsSixAsciiLetters) {
  std::string password = SetupPassword();
  ASSERT_EQ(password.size(), 6u);
  EXPECT_EQ(password, QH_SETUP_PASSWORD_TEXT);
  for (char c : password) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << c;
}

}  // namespace
