#include "foundation/text.h"

#include <gtest/gtest.h>

namespace {

ByteArray Bytes(std::initializer_list<int> values) {
  ByteArray bytes;
  for (int v : values) bytes.push_back(static_cast<unsigned char>(v));
  return bytes;
}

// "中文" in code page 936, UTF-8 and UTF-16LE.
const std::string kChinese936 = "\xD6\xD0\xCE\xC4";
const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";
const ByteArray kChineseUtf16 = Bytes({0x2D, 0x4E, 0x87, 0x65, 0, 0});

}  // namespace

// Everything else assumes a Chinese system; a broken test bed must not quietly test code page 1252.
TEST(TestEnvironment, AnsiCodePageIs936) {
  EXPECT_EQ(GetACP(), 936u);
  EXPECT_EQ(DefaultCodePage, 936);
}

TEST(TestEnvironment, LiteralsAreCodePage936) { EXPECT_EQ(std::string("中文"), kChinese936); }

TEST(UtilityModule, ValuesAfterInit) {
  InitUtilityModule();
  EXPECT_EQ(HttpUploadChunkSize, 0x100000);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  // The module value must not depend on the program's compatibility manifest: compare with the
  // kernel's own figures.
  using Fn = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto rtl = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  ASSERT_NE(rtl, nullptr);
  rtl(&info);
  EXPECT_EQ(WindowsVersionNumber, static_cast<int>((info.dwMajorVersion << 8) | info.dwMinorVersion));
  EXPECT_GE(WindowsVersionNumber, 0x0501);
}

struct AnsiToUtf16Case {
  std::string text;
  bool drop;
  ByteArray expected;
};

TEST(AnsiToUtf16, Table) {
  const AnsiToUtf16Case cases[] = {
      {"", false, {}},
      {"", true, {}},
      {"ab", false, Bytes({0x61, 0, 0x62, 0, 0, 0})},
      {"ab", true, Bytes({0x61, 0, 0x62, 0})},
      {kChinese936, false, kChineseUtf16},
      {std::string("a\0b", 3), false, Bytes({0x61, 0, 0, 0})},   // text ends at the zero byte
      {std::string("\0b", 2), false, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiToUtf16(c.text, c.drop), c.expected) << c.text << " drop=" << c.drop;
  }
}

TEST(Conversions, RoundTripsBetween936Utf16AndUtf8) {
  EXPECT_EQ(Utf16ToAnsi(kChineseUtf16), kChinese936);
  EXPECT_EQ(TextToUtf16(kChineseUtf8), kChineseUtf16);
  EXPECT_EQ(TextToUtf16(kChinese936, 936), kChineseUtf16);
  EXPECT_EQ(Utf8ToAnsi(kChineseUtf8), kChinese936);
  EXPECT_EQ(TextOf(Utf16ToMultiByte(kChineseUtf16, CP_UTF8)), kChineseUtf8);
  EXPECT_EQ(Utf16ToText(kChineseUtf16), kChinese936);   // the system code page is 936 here
  EXPECT_EQ(BytesToUtf16(BytesOf(kChineseUtf8), CP_UTF8), kChineseUtf16);
  // A double-byte character is one UTF-16 unit and back.
  ByteArray one = AnsiToUtf16("\xD6\xD0", true);
  EXPECT_EQ(one.size(), 2u);
  EXPECT_EQ(Utf16ToAnsi(one), "\xD6\xD0");
}

TEST(Conversions, CharacterOutside936BecomesTheSystemReplacement) {
  // U+0E01 (Thai) has no code-page-936 form; the system writes its default character, "?".
  EXPECT_EQ(Utf8ToAnsi("a\xE0\xB8\x81" "b"), "a?b");
}

TEST(Conversions, ExactConversionRefusesMalformedUtf8AndCharactersOutside936) {
  struct Case {
    std::string utf8;
    bool converts;
    std::string ansi;
  } cases[] = {
      {kChineseUtf8, true, kChinese936},
      {"", true, ""},
      {"plain {\"a\":1}", true, "plain {\"a\":1}"},
      {"a\xE0\xB8\x81" "b", false, ""},   // U+0E01 has no code-page-936 form
      {"a\xFF" "b", false, ""},             // never a UTF-8 byte
      {"a\xE4\xB8", false, ""},            // a character cut short
      {"\xC0\xAF", false, ""},             // an overlong "/"
      {"\xED\xA0\x80", false, ""},         // a lone surrogate half
  };
  for (const Case& c : cases) {
    std::string ansi = "left over";
    EXPECT_EQ(Utf8ToAnsiExact(c.utf8, ansi), c.converts) << c.utf8;
    EXPECT_EQ(ansi, c.ansi) << c.utf8;
  }
}

TEST(Conversions, EmptyAndLeadingZeroInputsGiveEmptyResults) {
  EXPECT_TRUE(Utf16ToAnsi({}).empty());
  EXPECT_TRUE(Utf16ToAnsi(Bytes({0, 0, 0x61, 0})).empty());
  EXPECT_TRUE(Utf16ToMultiByte(Bytes({0x61}), CP_UTF8).empty());   // no whole unit
  EXPECT_TRUE(TextToUtf16("").empty());
  EXPECT_EQ(Utf16ToAnsi(Bytes({0x61, 0, 0x62, 0})), "ab");          // no terminator needed
}

struct CutCase {
  ByteArray input;
  bool keep;
  ByteArray expected;
};

TEST(CutAtWideNul, Table) {
  const CutCase cases[] = {
      {{}, false, {}},
      {Bytes({0x61}), true, {}},
      {Bytes({0x61, 0, 0x62, 0, 0x63}), false, Bytes({0x61, 0, 0x62, 0})},   // odd byte dropped
      {Bytes({0, 0, 0x61, 0}), false, {}},
      {Bytes({0, 0, 0x61, 0}), true, {}},
      {Bytes({0x61, 0, 0, 0, 0x62, 0}), false, Bytes({0x61, 0})},
      {Bytes({0x61, 0, 0, 0, 0x62, 0}), true, Bytes({0x61, 0, 0, 0})},
      {Bytes({0x61, 0, 0x62, 0}), true, Bytes({0x61, 0, 0x62, 0, 0, 0})},
      {Bytes({0x00, 0x61, 0x62, 0x00}), false, Bytes({0x00, 0x61, 0x62, 0x00})},   // zero bytes, no zero unit
  };
  for (const auto& c : cases) EXPECT_EQ(CutAtWideNul(c.input, c.keep), c.expected);
}

TEST(WideTextToBytes, IncludesTerminator) {
  EXPECT_TRUE(WideTextToBytes(nullptr).empty());
  EXPECT_TRUE(WideTextToBytes(L"").empty());
  EXPECT_EQ(WideTextToBytes(L"\x4E2D"), Bytes({0x2D, 0x4E, 0, 0}));
}

TEST(ByteArrayData, NullOnlyForEmptyWhenAsked) {
  ByteArray empty;
  ByteArray some = Bytes({1, 2});
  EXPECT_EQ(ByteArrayDataOrNull(empty), nullptr);
  EXPECT_EQ(ByteArrayData(some), some.data());
  EXPECT_EQ(ByteArrayDataOrNull(some), some.data());
}

TEST(Scanning936, TrailByte5CIsNotABackslash) {
  const std::string name = "\x81\x5C";   // a character whose second byte is "\"
  EXPECT_EQ(FindLastBackslash("C:\\a\\" + name), 4u);
  EXPECT_FALSE(EndsWithBackslash("C:\\" + name));
  EXPECT_TRUE(EndsWithBackslash("C:\\" + name + "\\"));
  EXPECT_EQ(FindLastBackslash("abc"), std::string::npos);
}

TEST(Scanning936, TrailingSeparatorsEndAtTheLastCharacter) {
  const std::string qian = "\xDC\x5C";   // 淺: its second byte is "\"
  const struct {
    std::string text;
    bool slashesToo;
    std::string expected;
  } cases[] = {
      {"C:\\P\\", false, "C:\\P"},
      {"C:\\P\\\\", false, "C:\\P"},
      {"C:\\P/", false, "C:\\P/"},
      {"C:\\P/\\/", true, "C:\\P"},
      {"C:\\" + qian, false, "C:\\" + qian},
      {"C:\\" + qian, true, "C:\\" + qian},
      {"C:\\" + qian + "\\", false, "C:\\" + qian},
      {"C:\\" + qian + "/\\", true, "C:\\" + qian},
      {"\\\\", false, ""},
      {"", true, ""},
      {"abc", true, "abc"},
      {"\x81", false, "\x81"},   // a lead byte at the end stands alone
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutTrailingSeparators(c.text, c.slashesToo), c.expected) << c.text;
}
