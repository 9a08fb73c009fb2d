/*
 * Exercises JsonDocument end to end with gtest. The areas covered are path splitting, reads that
 * must not create nodes, setters and changing methods that build their path, getter conversion and
 * saturation, date round trips, writer output, member and item access, copying, sorting, merging,
 * node lifetimes and the UTF-16 byte variants. Most tests construct a LiveNodeCheck before any
 * document, so those documents are destroyed before it. The helpers in the anonymous namespace
 * parse inputs, render SplitPath results as flat text and convert between SYSTEMTIME fields and
 * OLE variant dates.
 */
#include "foundation/json_document.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "foundation/json_path.h"
#include "foundation/json_test_support.h"

namespace {

// Uses EXPECT rather than ASSERT, so a failed parse records a failure tagged with the input text
// while the test keeps running on whatever ParseA left in the document.
JsonDocument Read(const std::string& text) {
  JsonDocument document;
  EXPECT_TRUE(document.ParseA(text)) << text;
  return document;
}

// Joins the steps with "|", shows index steps as "[n]" and name steps as they are. An empty path
// yields no steps and so an empty string, which is the first row of SplitTable.
std::string StepsOf(const std::wstring& path) {
  std::wstring shown;
  for (const JsonPathStep& step : SplitPath(path)) {
    if (!shown.empty()) shown += L'|';
    // Index and name steps print differently, so "list[0]" and a member literally named "[0]"
    // (written "\[0\]") give distinct text.
    shown += step.isIndex ? L"[" + std::to_wstring(step.index) + L"]" : step.name;
  }
  return Show(shown);
}

// The SYSTEMTIME is value-initialised, so milliseconds and the weekday are zero and only the given
// fields matter. If the conversion fails, the expectation fails and 0 is returned.
double DateOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  double date = 0;
  EXPECT_TRUE(SystemTimeToVariantTime(&time, &date));
  return date;
}

// The date to the second, as year-month-day hour:minute:second.
std::string DateText(double date) {
  // Snaps the date to the nearest whole second before converting. A stored value a hair below a
  // second boundary then prints as that boundary instead of the second before it.
  double seconds = std::floor(date * 86400.0 + 0.5);
  SYSTEMTIME time{};
  // Returns "invalid" instead of formatting a SYSTEMTIME the conversion did not fill.
  if (!VariantTimeToSystemTime(seconds / 86400.0, &time)) return "invalid";
  char text[64];
  snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
           time.wMinute, time.wSecond);
  return text;
}

// DateTimeRoundTrip checks that JsonSecondsFromDate gives 0 for this date. The getter table
// therefore writes an expected date as kEpoch plus a count of seconds divided by 86400.
constexpr double kEpoch = 25569.333333333332;

}  // namespace

// Each row pairs a path with its expected steps. A backslash makes the following ".", "[" or "]"
// part of a name, and a doubled backslash is one literal backslash followed by a real separator.
// Empty names between dots are dropped. "[]" becomes index -1, and index text that is not a number
// becomes 0.
TEST(JsonPath, SplitTable) {
  const std::pair<std::wstring, std::string> cases[] = {
      {L"", ""},
      {L"a", "a"},
      {L"a.b[2].c", "a|b|[2]|c"},
      {L"list[0]", "list|[0]"},
      {L"[3]", "[3]"},
      {L"[1][2]", "[1]|[2]"},
      {L"a\\.b", "a.b"},
      {L"a\\[b\\]", "a[b]"},
      {L"a\\\\.b", "a\\|b"},
      {L"a\\b", "a\\b"},   // a backslash before another character is ordinary
      {L"x[]", "x|[-1]"},
      {L"x[-2]", "x|[-2]"},
      {L"a..b", "a|b"},
      {L".a.", "a"},
      {L"a]b", "b"},        // a "]" without "[" drops what came before it
      {L"a[x]", "a|[0]"},
      {L"a[1.b]", "a|1|[1]"},   // the index text runs from the last "[" to the "]"
      {L"软件.版本", "软件|版本"},
  };
  // Show(c.first) labels a failing row with its path.
  for (const auto& c : cases) EXPECT_EQ(StepsOf(c.first), c.second) << Show(c.first);
}

// The final ToTextA matches the input exactly, which proves that none of the failed lookups above
// added a node.
TEST(JsonPath, ReadingNeverCreates) {
  LiveNodeCheck live;
  JsonDocument document = Read("{\"a\":{\"b\":[10,20]},\"c\":1}");
  EXPECT_EQ(document.GetTextA("a.b[1]"), "20");
  // Index 1 on the root object selects its second member, "c", whose text is "1".
  EXPECT_EQ(document.GetTextA("[1]"), "1");   // an index on an object counts members
  EXPECT_EQ(document.GetTypeA("a.x.y"), -1);
  EXPECT_EQ(document.GetTypeA("a.b[2]"), -1);
  // A negative index finds nothing: it does not count back from the end.
  EXPECT_EQ(document.GetTypeA("a.b[-1]"), -1);
  EXPECT_EQ(document.GetTypeA("c.d"), -1);
  // An empty path is reported as not existing even though the root is present.
  EXPECT_FALSE(document.ExistsA(""));
  EXPECT_TRUE(document.ExistsA("a.b[0]"));
  EXPECT_FALSE(document.ExistsA("a.b[5]"));
  EXPECT_EQ(document.ToTextA(), "{\"a\":{\"b\":[10,20]},\"c\":1}");
}

// One SetTextA case: the document text to start from, the path to set to "x", and the expected
// serialised text afterwards.
struct CreateCase {
  std::string start;
  std::string path;
  std::string after;
};

TEST(JsonPath, SetTextCreatesAndConverts) {
  // Worked example: "list[2]" on {} creates "list" as an array, pads indexes 0 and 1 with null and
  // puts "x" at 2. "o[]" turns the two-member object into two nulls and appends "x" as a third
  // item. A scalar met on the way ("a":5) is replaced by an object, and an empty path replaces the
  // root itself.
  const CreateCase cases[] = {
      {"{}", "a.b", "{\"a\":{\"b\":\"x\"}}"},
      {"{\"a\":5}", "a.b", "{\"a\":{\"b\":\"x\"}}"},
      {"{}", "list[2]", "{\"list\":[null,null,\"x\"]}"},
      {"[1]", "[]", "[1,\"x\"]"},
      {"{\"a\":1}", "[0]", "[\"x\"]"},   // the first index step makes the root an array
      {"{\"o\":{\"p\":1,\"q\":2}}", "o[]", "{\"o\":[null,null,\"x\"]}"},
      {"{\"a\":[1]}", "a[0].b", "{\"a\":[{\"b\":\"x\"}]}"},
      {"{}", "", "\"x\""},
      {"{}", "a\\.b", "{\"a.b\":\"x\"}"},
  };
  for (const auto& c : cases) {
    // LiveNodeCheck is built per case inside the loop body, and the document after it. Each case's
    // document is therefore destroyed before its check.
    LiveNodeCheck live(c.path);
    JsonDocument document = Read(c.start);
    EXPECT_TRUE(document.SetTextA(c.path, "x")) << c.path;
    EXPECT_EQ(document.ToTextA(), c.after) << c.start << " " << c.path;
  }
}

// RemoveKeyA and RemoveIndexA walk their path with creation. On {} the path "a.b" is built with a
// null leaf, and the removal then fails because null holds no key.
TEST(JsonDocument, ChangingMethodsCreateTheirPathEvenWhenTheyFail) {
  LiveNodeCheck live;
  JsonDocument document = Read("{}");
  EXPECT_FALSE(document.RemoveKeyA("a.b", "c"));
  EXPECT_EQ(document.ToTextA(), "{\"a\":{\"b\":null}}");
  // The null at "a.b" is not an array, so removing index 0 fails and the tree stays as it is.
  EXPECT_FALSE(document.RemoveIndexA("a.b", 0));
  // "b" is a real member of "a", so this succeeds and leaves "a" empty.
  EXPECT_TRUE(document.RemoveKeyA("a", "b"));
  EXPECT_EQ(document.ToTextA(), "{\"a\":{}}");
  JsonDocument list = Read("[1,2,3]");
  EXPECT_TRUE(list.RemoveIndexA("", 1));
  EXPECT_EQ(list.ToTextA(), "[1,3]");
  // After the removal the list holds two items, so index 2 is out of range and the call returns
  // false.
  EXPECT_FALSE(list.RemoveIndexA("", 2));
  // A document without a root has nothing to change.
  JsonDocument empty;
  EXPECT_FALSE(empty.SetTextA("a", "x"));
  EXPECT_EQ(empty.ToTextA(), "");
  EXPECT_EQ(empty.GetTypeA(), -1);
}

// Strings give their unquoted text. Numbers and booleans give their literal as written, so "1.50"
// keeps its trailing zero. Objects, arrays, null and missing paths give "".
TEST(JsonDocument, GetTextOfEachKind) {
  LiveNodeCheck live;
  JsonDocument document = Read("{\"ver\":\"2.5\",\"o\":{},\"n\":null,\"t\":true,\"d\":1.50,\"a\":[1]}");
  EXPECT_EQ(document.GetTextA("ver"), "2.5");
  EXPECT_EQ(document.GetTextA("missing"), "");
  EXPECT_EQ(document.GetTextA("o"), "");
  EXPECT_EQ(document.GetTextA("n"), "");
  EXPECT_EQ(document.GetTextA("a"), "");
  EXPECT_EQ(document.GetTextA("t"), "true");
  EXPECT_EQ(document.GetTextA("d"), "1.50");
  // A missing path in the wide getter still yields a two-byte result of zeros, the UTF-16
  // terminator alone.
  EXPECT_EQ(document.GetTextW(W(L"missing")), ByteArray(2, 0));
  EXPECT_EQ(Str(document.GetTextW(W(L"ver"))), L"2.5");
  // GetLiteralA gives the literal of a non-string value and "" for strings.
  EXPECT_EQ(document.GetLiteralA("n"), "null");
  EXPECT_EQ(document.GetLiteralA("ver"), "");
}

// Expected results of each typed getter for one path. asDate is the value GetDateTimeA must give,
// compared within a few ulps.
struct GetterCase {
  const char* path;
  bool asBool;
  double asDouble;
  int64_t asInt64;
  int32_t asInt;
  double asDate;
};

// The table expects a number's bool to follow the low 32 bits of its truncated integer: 2^32 reads
// false, 2^32+1 reads true and 1e-8 truncates to 0 and reads false. Strings read false even when
// they hold a number. Dates treat the same low 32 bits as signed seconds from kEpoch, so huge
// (INT64_MAX) gives kEpoch minus one second.
TEST(JsonDocument, GetterConversionTable) {
  LiveNodeCheck live;
  JsonDocument document = Read("{\"s\":\"42.5\",\"sx\":\"-7x\",\"n\":null,\"a\":[1],\"o\":{},\"t\":true,\"f\":false}");
  document.SetDoubleA("d", 2.7);
  document.SetDoubleA("dn", -2.7);
  document.SetDoubleA("tiny", 0.00000001);
  document.SetDoubleA("huge", 1e30);
  document.SetFloatA("fl", 2.5f);
  document.SetInt64A("big", 4294967296LL);
  document.SetInt64A("big1", 4294967297LL);
  document.SetIntA("i", -5);
  // A zero date is stored as the seconds literal -2209190399, which the "empty" row below expects
  // back from the numeric getters.
  document.SetDateTimeA("empty", 0.0);
  const GetterCase cases[] = {
      {"d", true, 2.7, 2, 2, kEpoch + 2 / 86400.0},
      {"dn", true, -2.7, -2, -2, kEpoch - 2 / 86400.0},
      {"tiny", false, 0.00000001, 0, 0, kEpoch},
      {"huge", true, 1e30, INT64_MAX, INT32_MAX, kEpoch - 1 / 86400.0},
      {"fl", true, 2.5, 2, 2, kEpoch + 2 / 86400.0},
      {"big", false, 4294967296.0, 4294967296LL, INT32_MAX, kEpoch},
      {"big1", true, 4294967297.0, 4294967297LL, INT32_MAX, kEpoch + 1 / 86400.0},
      {"i", true, -5.0, -5, -5, kEpoch - 5 / 86400.0},
      {"empty", false, -2209190399.0, -2209190399LL, INT32_MIN, kEpoch + 2085776897 / 86400.0},
      {"t", true, 1.0, 1, 1, 0},
      {"f", false, 0.0, 0, 0, 0},
      {"s", false, 42.5, 42, 42, kEpoch + 42 / 86400.0},
      {"sx", false, -7.0, -7, -7, kEpoch - 7 / 86400.0},
      {"n", false, 0, 0, 0, 0},
      {"a", false, 0, 0, 0, 0},
      {"o", false, 0, 0, 0, 0},
      {"missing", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(document.GetBoolA(c.path), c.asBool) << c.path;
    EXPECT_EQ(document.GetDoubleA(c.path), c.asDouble) << c.path;
    // The float getter is compared with the expected double narrowed to float, so rows like 2.7
    // need no separate float column.
    EXPECT_EQ(document.GetFloatA(c.path), static_cast<float>(c.asDouble)) << c.path;
    EXPECT_EQ(document.GetInt64A(c.path), c.asInt64) << c.path;
    EXPECT_EQ(document.GetIntA(c.path), c.asInt) << c.path;
    // The expected dates are sums of doubles, so exact equality could fail on rounding;
    // EXPECT_DOUBLE_EQ allows a few ulps.
    EXPECT_DOUBLE_EQ(document.GetDateTimeA(c.path), c.asDate) << c.path;
    // The W variants read the same node the same way.
    ByteArray wide = W(std::wstring(c.path, c.path + strlen(c.path)));
    EXPECT_EQ(document.GetBoolW(wide), c.asBool) << c.path;
    EXPECT_EQ(document.GetInt64W(wide), c.asInt64) << c.path;
    EXPECT_EQ(document.GetIntW(wide), c.asInt) << c.path;
    EXPECT_EQ(document.GetDoubleW(wide), c.asDouble) << c.path;
  }
}

// Numbers read from text beyond what a getter holds give the nearest value it holds, on their own
// side of zero, whatever their spelling (fraction, exponent, digits); the text stays as written.
TEST(JsonDocument, NumbersBeyondTheGettersSaturateBySign) {
  LiveNodeCheck live;
  const struct {
    const char* literal;
    int64_t asInt64;
    int32_t asInt;
  } cases[] = {
      {"1e19", INT64_MAX, INT32_MAX},
      {"-1e19", INT64_MIN, INT32_MIN},
      {"9223372036854775808.0", INT64_MAX, INT32_MAX},
      {"-9223372036854775809.0", INT64_MIN, INT32_MIN},
      {"-9223372036854775808.0", INT64_MIN, INT32_MIN},
      {"1.5e300", INT64_MAX, INT32_MAX},
      {"-1e999", INT64_MIN, INT32_MIN},
      {"2e9", 2000000000, 2000000000},
      {"3e9", 3000000000LL, INT32_MAX},
      {"-3.7e9", -3700000000LL, INT32_MIN},
      {"2147483647", INT32_MAX, INT32_MAX},
      {"2147483648", 2147483648LL, INT32_MAX},
      {"4294967296", 4294967296LL, INT32_MAX},
      {"-2147483648", INT32_MIN, INT32_MIN},
      {"-2147483649", -2147483649LL, INT32_MIN},
      {"99999999999999999999", INT64_MAX, INT32_MAX},
      {"-99999999999999999999", INT64_MIN, INT32_MIN},
      {"\"4294967296\"", 4294967296LL, INT32_MAX},
      {"\"-99999999999999999999\"", INT64_MIN, INT32_MIN},
      {"\"-2147483649x\"", -2147483649LL, INT32_MIN},
      {"-2.5", -2, -2},
  };
  for (const auto& c : cases) {
    // Each literal is embedded as member "n". The final comparison with the whole input shows that
    // the saturated getters leave the stored literal untouched.
    std::string text = std::string("{\"n\":") + c.literal + "}";
    JsonDocument document = Read(text);
    EXPECT_EQ(document.GetInt64A("n"), c.asInt64) << c.literal;
    EXPECT_EQ(document.GetIntA("n"), c.asInt) << c.literal;
    EXPECT_EQ(document.GetIntW(W(L"n")), c.asInt) << c.literal;
    EXPECT_EQ(document.ToTextA(), text) << c.literal;
  }
  JsonDocument nan;
  nan.SetDoubleA("n", std::nan(""));
  EXPECT_EQ(nan.GetInt64A("n"), 0);
  EXPECT_EQ(nan.GetIntA("n"), 0);
}

// Each setter stores a distinct kind, checked through GetTypeA. The expected codes are 1 for
// double, 8 for float, 2 for int64, 7 for int, 3 for bool, 0 for null and 4 for string.
TEST(JsonDocument, SettersGiveKindsAndLiterals) {
  LiveNodeCheck live;
  JsonDocument document = Read("{}");
  document.SetDoubleA("d", 0.1);
  // The float setter writes the widened float, so 0.1f shows its binary error as
  // "0.1000000014901", while the double 0.1 writes as "0.1".
  document.SetFloatA("f", 0.1f);
  document.SetInt64A("l", -9000000000LL);
  document.SetIntA("i", 7);
  document.SetBoolA("b", true);
  document.SetNullA("n");
  document.SetTextA("s", "文字");
  const std::pair<const char*, std::pair<int, const char*>> cases[] = {
      {"d", {1, "0.1"}}, {"f", {8, "0.1000000014901"}}, {"l", {2, "-9000000000"}}, {"i", {7, "7"}},
      {"b", {3, "true"}}, {"n", {0, "null"}},         {"s", {4, ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(document.GetTypeA(c.first), c.second.first) << c.first;
    EXPECT_EQ(document.GetLiteralA(c.first), c.second.second) << c.first;
  }
  EXPECT_EQ(document.ToTextA(),
            "{\"d\":0.1,\"f\":0.1000000014901,\"l\":-9000000000,\"i\":7,\"b\":true,\"n\":null,\"s\":\"文字\"}");
  // A setter replaces a container and releases its children.
  EXPECT_TRUE(document.SetTextA("o.p.q", "x"));
  EXPECT_TRUE(document.SetIntA("o", 1));
  EXPECT_EQ(document.GetTextA("o"), "1");
}

// A date is stored as type 9 with an integer seconds literal. Reading it back through DateText
// recovers the original wall-clock fields, including a leap day.
TEST(JsonDocument, DateTimeRoundTrip) {
  LiveNodeCheck live;
  JsonDocument document = Read("{}");
  double date = DateOf(2020, 1, 1, 8, 0, 0);
  document.SetDateTimeA("t", date);
  EXPECT_EQ(document.GetTypeA("t"), 9);
  EXPECT_EQ(document.GetLiteralA("t"), "1577836800");
  EXPECT_EQ(DateText(document.GetDateTimeA("t")), "2020-01-01 08:00:00");
  double later = DateOf(2024, 2, 29, 23, 59, 58);
  document.SetDateTimeW(W(L"u"), later);
  EXPECT_EQ(DateText(document.GetDateTimeA("u")), "2024-02-29 23:59:58");
  document.SetDateTimeA("e", 0.0);
  EXPECT_EQ(document.GetLiteralA("e"), "-2209190399");
  JsonDocument made = JsonDocument::NewDateTime(date);
  EXPECT_EQ(made.ToTextA(), "1577836800");
  EXPECT_EQ(JsonSecondsFromDate(kEpoch), 0);
  // A missing path reads as date 0, which OLE variant time places at 1899-12-30 midnight.
  EXPECT_EQ(DateText(document.GetDateTimeA("missing")), "1899-12-30 00:00:00");
}

// The factories use the general numeric kinds: NewFloat reports type 1 and NewInt type 2.
// SetFloatA and SetIntA, by contrast, give 8 and 7 in SettersGiveKindsAndLiterals.
TEST(JsonDocument, NewDocumentsOfEachKind) {
  LiveNodeCheck live;
  EXPECT_EQ(JsonDocument::NewObject().ToTextA(), "{}");
  EXPECT_EQ(JsonDocument::NewArray().ToTextA(), "[]");
  EXPECT_EQ(JsonDocument::NewNull().ToTextA(), "null");
  EXPECT_EQ(JsonDocument::NewBool(false).ToTextA(), "false");
  EXPECT_EQ(JsonDocument::NewStringA("中\"").ToTextA(), "\"中\\\"\"");
  EXPECT_EQ(JsonDocument::NewStringW(W(L"w")).ToTextA(), "\"w\"");
  EXPECT_EQ(JsonDocument::NewDouble(1.5).ToTextA(), "1.5");
  EXPECT_EQ(JsonDocument::NewInt64(-3).ToTextA(), "-3");
  JsonDocument f = JsonDocument::NewFloat(0.5f);
  EXPECT_EQ(f.GetTypeA(), 1);
  JsonDocument i = JsonDocument::NewInt(-4);
  EXPECT_EQ(i.GetTypeA(), 2);
  EXPECT_EQ(i.GetInt64A(), -4);
}

// Pretty output breaks and indents objects with CRLF and one tab per depth but keeps arrays on one
// line. An object inside an array is still indented by its depth, two tabs here. An empty object
// prints as "{", CRLF, "}". A path argument prints that subtree starting at depth zero.
TEST(JsonWriter, PrettyExampleBytes) {
  LiveNodeCheck live;
  JsonDocument document = Read("{\"a\":1,\"b\":{\"c\":[1,2]}}");
  EXPECT_EQ(document.ToTextA("", true), "{\r\n\t\"a\":1,\r\n\t\"b\":{\r\n\t\t\"c\":[1,2]\r\n\t}\r\n}");
  EXPECT_EQ(Read("{}").ToTextA("", true), "{\r\n}");
  EXPECT_EQ(Read("{\"a\":{}}").ToTextA("", true), "{\r\n\t\"a\":{\r\n\t}\r\n}");
  EXPECT_EQ(Read("[{\"a\":1},[]]").ToTextA("", true), "[{\r\n\t\t\"a\":1\r\n\t},[]]");
  EXPECT_EQ(document.ToTextA("b", true), "{\r\n\t\"c\":[1,2]\r\n}");
  ByteArray wide = document.ToTextW(W(L"b.c"), true);
  EXPECT_EQ(wide, W(L"[1,2]"));
}

// By default, a value read from text is written with its escapes as read, while the key "a/b" gets
// its slash escaped. Passing false as the third argument writes everything unescaped, including a
// real CR LF.
TEST(JsonWriter, EscapingAndRawOutput) {
  LiveNodeCheck live;
  JsonDocument document = Read("{\"a\":1.50,\"b\":\"q\\\"/\",\"a/b\":\"\\r\\n\"}");
  EXPECT_EQ(document.ToTextA(), "{\"a\":1.50,\"b\":\"q\\\"/\",\"a\\/b\":\"\\r\\n\"}");
  EXPECT_EQ(document.ToTextA("", false, false), "{\"a\":1.50,\"b\":\"q\"/\",\"a/b\":\"\r\n\"}");
  // A value set directly is escaped on output: \b \t \n \f \r and the backslash get escape
  // sequences, while \x01 and ü are written as they are.
  document.SetTextW(W(L"c"), W(std::wstring(L"\b\t\n\f\r\x01\\ü")));
  EXPECT_EQ(Str(document.ToTextW(W(L"c"))), std::wstring(L"\"\\b\\t\\n\\f\\r\x01\\\\ü\""));
  EXPECT_EQ(document.ToTextA("missing"), "");
  EXPECT_EQ(document.ToTextW(W(L"missing")), ByteArray(2, 0));
  // For this document the fourth argument makes no difference, and the output length matches the
  // default call.
  EXPECT_EQ(document.ToTextA("", false, true, 1), document.ToTextA("", false, true, 0));
  EXPECT_EQ(document.ToTextA("", false, true, 1).size(), document.ToTextA().size());
}

TEST(JsonDocument, MemberAndItemAccess) {
  LiveNodeCheck live;
  JsonDocument document = Read("{\"a\":1,\"b\":2,\"l\":[5,6]}");
  // An index on an object selects a member, and the returned handle keeps that member's key name.
  JsonDocument b = document.GetItemA("", 1);
  EXPECT_EQ(b.GetKeyNameA(), "b");
  EXPECT_EQ(b.GetTextA(), "2");
  EXPECT_EQ(document.GetItemA("l", 1).GetTextA(), "6");
  // An out-of-range item, or a member looked up on an array, comes back as a document without a
  // root.
  EXPECT_EQ(document.GetItemA("l", 2).GetRootNode(), nullptr);
  EXPECT_EQ(document.GetMemberA("", "a").GetTextA(), "1");
  EXPECT_EQ(document.GetMemberA("l", "a").GetRootNode(), nullptr);
  EXPECT_EQ(Str(document.GetMemberW({}, W(L"b")).GetKeyNameW()), L"b");
  EXPECT_EQ(document.GetKeyNameA("l[0]"), "");
  EXPECT_EQ(document.GetKeyNameA(""), "");
  EXPECT_EQ(document.GetCountA(), 3);
  EXPECT_EQ(document.GetCountA("l"), 2);
  // A scalar has a count of 0.
  EXPECT_EQ(document.GetCountA("a"), 0);
  EXPECT_EQ(document.GetParentA("l[0]").GetRootNode(), document.GetMemberA("", "l").GetRootNode());
  EXPECT_EQ(document.GetParentA("").GetRootNode(), nullptr);
  EXPECT_EQ(document.GetParentA("missing").GetRootNode(), nullptr);
  EXPECT_EQ(b.GetParentA().GetRootNode(), document.GetRootNode());

  // The vector is pre-filled to show what GetKeysA does with it. On an object it is replaced by
  // the keys in member order. On a non-object the call returns 0 and leaves the vector unchanged.
  // On an empty object the vector is cleared.
  std::vector<std::string> keys{"old"};
  EXPECT_EQ(document.GetKeysA("", keys), 3);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "l"}));
  EXPECT_EQ(document.GetKeysA("l", keys), 0);
  EXPECT_EQ(keys.size(), 3u);   // left as it was
  std::vector<ByteArray> wideKeys;
  EXPECT_EQ(document.GetKeysW({}, wideKeys), 3);
  EXPECT_EQ(wideKeys[2], W(L"l"));
  JsonDocument emptyObject = Read("{}");
  EXPECT_EQ(emptyObject.GetKeysA("", keys), 0);
  EXPECT_TRUE(keys.empty());   // rebuilt for an empty object

  // GetChildrenA handles its vector the same way as GetKeysA: a scalar path returns 0 and leaves
  // the earlier two handles in place.
  std::vector<JsonDocument> children;
  EXPECT_EQ(document.GetChildrenA("l", children), 2);
  EXPECT_EQ(children[1].GetTextA(), "6");
  EXPECT_EQ(document.GetChildrenA("a", children), 0);
  EXPECT_EQ(children.size(), 2u);
}

// Adding a document stores a deep copy. Changing the source afterwards does not reach the target,
// and the copy rewrites "1.50" from its value as "1.5". SetMemberA creates the missing "m" object
// on the way.
TEST(JsonDocument, AddingDocumentsCopiesThem) {
  LiveNodeCheck live;
  JsonDocument document = Read("{}");
  JsonDocument value = Read("{\"v\":1.50}");
  EXPECT_TRUE(document.SetMemberA("m", "x", value));
  EXPECT_TRUE(document.AppendA("list", value));
  EXPECT_TRUE(document.AppendW(W(L"list"), JsonDocument::NewInt(2)));
  EXPECT_TRUE(document.InsertA("list", 0, JsonDocument::NewBool(true)));
  // The list holds three items at this point, so inserting at 4 or at -1 fails.
  EXPECT_FALSE(document.InsertA("list", 4, JsonDocument::NewNull()));
  EXPECT_FALSE(document.InsertA("list", -1, JsonDocument::NewNull()));
  EXPECT_FALSE(document.AppendA("list", JsonDocument()));   // no root
  value.SetIntA("v", 9);   // the copies do not follow
  EXPECT_EQ(document.ToTextA(), "{\"m\":{\"x\":{\"v\":1.5}},\"list\":[true,{\"v\":1.5},2]}");

  JsonDocument list = Read("[1]");
  // Setting index 5 in a one-item array pads indexes 1 to 4 with null.
  EXPECT_TRUE(list.SetItemA("", 5, JsonDocument::NewStringA("c")));
  EXPECT_EQ(list.ToTextA(), "[1,null,null,null,null,\"c\"]");
  EXPECT_TRUE(list.SetItemA("", 0, JsonDocument::NewInt(0)));
  EXPECT_EQ(list.ToTextA(), "[0,null,null,null,null,\"c\"]");
  EXPECT_FALSE(list.SetItemA("", -1, JsonDocument::NewInt(0)));

  JsonDocument ordered = Read("{\"a\":1,\"b\":2}");
  // A new key goes in at the given position. An existing key is replaced where it already stands,
  // whatever the position. A position past the member count fails, and a position equal to the
  // count (3) appends.
  EXPECT_TRUE(ordered.InsertMemberAtA("", 0, "z", JsonDocument::NewInt(0)));
  EXPECT_TRUE(ordered.InsertMemberAtA("", 5, "a", JsonDocument::NewInt(9)));   // existing: in place
  EXPECT_FALSE(ordered.InsertMemberAtA("", 9, "y", JsonDocument::NewInt(0)));
  EXPECT_TRUE(ordered.InsertMemberAtW({}, 3, W(L"end"), JsonDocument::NewNull()));
  EXPECT_EQ(ordered.ToTextA(), "{\"z\":0,\"a\":9,\"b\":2,\"end\":null}");
  EXPECT_EQ(ordered.GetIntA("b"), 2);   // hash lookups still find every member

  JsonDocument target = Read("{\"a\":1,\"b\":2}");
  // Matching keys are overwritten in place and new keys are appended. A source that is not an
  // object is refused, and AppendItemsA likewise refuses a source that is not an array.
  EXPECT_TRUE(target.AssignMembersA("", Read("{\"b\":3,\"c\":4}")));
  EXPECT_EQ(target.ToTextA(), "{\"a\":1,\"b\":3,\"c\":4}");
  EXPECT_FALSE(target.AssignMembersA("", Read("[1]")));
  EXPECT_TRUE(target.AppendItemsA("list", Read("[1,{\"x\":[2]}]")));
  EXPECT_FALSE(target.AppendItemsA("list", Read("{}")));
  EXPECT_EQ(target.GetTextA("list[1].x[0]"), "2");
  // A source that shares the target's tree is copied as it was.
  JsonDocument self = Read("{\"a\":{\"b\":1}}");
  // Worked example: the source is the root, {"a":{"b":1}}, and the target is "a". The result holds
  // the source as it was before the call, not a copy that already contains itself.
  EXPECT_TRUE(self.AssignMembersA("a", self));
  EXPECT_EQ(self.ToTextA(), "{\"a\":{\"b\":1,\"a\":{\"b\":1}}}");
}

// A deep copy rebuilds literals from the stored values: 1.50 becomes 1.5 and +7 becomes 7. Float,
// int and date values come out as types 1, 2 and 2, and the date at kEpoch becomes 0.
TEST(JsonDocument, DeepCopyMakesLiteralsFromValues) {
  LiveNodeCheck live;
  JsonDocument document = Read("{\"a\":[1.50,{\"b\":true}],\"c\":\"x\",\"d\":+7}");
  document.SetFloatA("f", 0.5f);
  document.SetIntA("i", 3);
  document.SetDateTimeA("t", kEpoch);
  JsonDocument copy = document.CloneAtA("");
  EXPECT_NE(copy.GetRootNode(), document.GetRootNode());
  EXPECT_EQ(copy.ToTextA(), "{\"a\":[1.5,{\"b\":true}],\"c\":\"x\",\"d\":7,\"f\":0.5,\"i\":3,\"t\":0}");
  EXPECT_EQ(copy.GetTypeA("f"), 1);
  EXPECT_EQ(copy.GetTypeA("i"), 2);
  EXPECT_EQ(copy.GetTypeA("t"), 2);
  copy.SetTextA("a[1].b", "changed");
  EXPECT_EQ(document.GetTextA("a[1].b"), "true");
  // A clone is a new root with no parent, and changing it leaves the original unchanged.
  EXPECT_EQ(copy.GetParentA().GetRootNode(), nullptr);
  // CloneAtW creates its missing path, so the clone is null and "new.part" now exists in the
  // source as null.
  JsonDocument part = document.CloneAtW(W(L"new.part"));   // creates the path
  EXPECT_EQ(part.ToTextA(), "null");
  EXPECT_EQ(document.GetTypeA("new.part"), 0);
}

TEST(JsonDocument, SortByKey) {
  LiveNodeCheck live;
  JsonDocument document = Read("{}");
  document.SetIntA("b", 2);
  document.SetIntA("c", 3);
  document.SetIntA("a", 1);
  // Without arguments the sort is ascending; the second argument set to true sorts in descending
  // order. Lookups by name still work after members move.
  EXPECT_TRUE(document.SortByKeyA());
  EXPECT_EQ(document.ToTextA(), "{\"a\":1,\"b\":2,\"c\":3}");
  EXPECT_TRUE(document.SortByKeyA("", true));
  EXPECT_EQ(document.ToTextA(), "{\"c\":3,\"b\":2,\"a\":1}");
  EXPECT_EQ(document.GetIntA("a"), 1);
  EXPECT_EQ(document.GetIntA("c"), 3);
  // Sorting a scalar or a missing path fails, and the missing path is not created.
  EXPECT_FALSE(document.SortByKeyA("a"));
  EXPECT_FALSE(document.SortByKeyA("missing"));
  EXPECT_EQ(document.GetTypeA("missing"), -1);   // sorting reads without creating

  // Many shuffled names come out in order, with every member still found by name.
  JsonDocument many = Read("{}");
  std::vector<int> order(300);
  for (int i = 0; i < 300; ++i) order[i] = i;
  // A fixed seed keeps the shuffle the same on every run. The zero-padded names make string order
  // match numeric order, so is_sorted checks the real order.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (int i : order) {
    char name[16];
    snprintf(name, sizeof(name), "k%03d", i);
    many.SetIntA(name, i);
  }
  EXPECT_TRUE(many.SortByKeyW({}, false, true));
  std::vector<std::string> keys;
  ASSERT_EQ(many.GetKeysA("", keys), 300);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(many.GetIntA("k123"), 123);
}

TEST(JsonDocument, SortWithACallerRoutine) {
  LiveNodeCheck live;
  JsonDocument document = Read("{\"list\":[]}");
  std::mt19937 random(11);
  // Drawing 1000 values from 0..99 guarantees many equal keys for the comparator to handle.
  for (int i = 0; i < 1000; ++i) document.AppendA("list", JsonDocument::NewInt(static_cast<int>(random() % 100)));
  int calls = 0;
  // The comparator returns -1, 0 or 1 on the integer values and counts its calls through the
  // context pointer passed to SortWithA.
  auto byValue = [](const JsonNode* a, const JsonNode* b, void* value) {
    ++*static_cast<int*>(value);
    return a->IntegerValue() < b->IntegerValue() ? -1 : a->IntegerValue() > b->IntegerValue() ? 1 : 0;
  };
  document.SortWithA("list", byValue, &calls);
  EXPECT_GT(calls, 0);
  std::vector<JsonDocument> items;
  ASSERT_EQ(document.GetChildrenA("list", items), 1000);
  for (size_t i = 1; i < items.size(); ++i) EXPECT_LE(items[i - 1].GetIntA(), items[i].GetIntA());
  // Already sorted and all-equal lists stay correct.
  document.SortWithW(W(L"list"), byValue, &calls);
  ASSERT_EQ(document.GetChildrenA("list", items), 1000);
  EXPECT_LE(items.front().GetIntA(), items.back().GetIntA());
}

// One MergeTextA case: the target text, the path to merge at, the text to read, whether keys
// missing in the target are added, the expected return value and the expected target text
// afterwards.
struct MergeCase {
  std::string target;
  std::string path;
  std::string text;
  bool addMissing;
  bool result;
  std::string after;
};

TEST(JsonDocument, MergeTextTable) {
  // Without addMissing, keys absent from the target are skipped and the call returns false, even
  // when existing keys were updated (last row: "b" becomes 2 and the result is false). A source
  // object replaces a target scalar and rewrites its literals ("1.50" becomes 1.5). A scalar
  // source is stored with its literal as read.
  const MergeCase cases[] = {
      {"{\"a\":{\"y\":0}}", "", "{\"a\":{\"x\":1},\"b\":2}", false, false, "{\"a\":{\"y\":0}}"},
      {"{\"a\":{\"y\":0}}", "", "{\"a\":{\"x\":1},\"b\":2}", true, true, "{\"a\":{\"y\":0,\"x\":1},\"b\":2}"},
      {"{\"a\":1}", "", "{\"a\":2}", false, true, "{\"a\":2}"},
      {"{\"a\":1,\"b\":2}", "", "{\"b\":{\"c\":1.50}}", false, true, "{\"a\":1,\"b\":{\"c\":1.5}}"},
      {"{\"a\":{\"x\":1}}", "a", "[1,2]", false, true, "{\"a\":[1,2]}"},
      {"{\"a\":{\"x\":1}}", "a", "1.50", false, true, "{\"a\":1.50}"},   // the read value itself
      {"[1]", "[0]", "{\"a\":1}", true, false, "[1]"},                    // an array item is not replaced
      {"{\"a\":1}", "", "[1]", true, false, "{\"a\":1}"},                 // nor the root
      {"{\"a\":1}", "", "{\"a\":", true, false, "{\"a\":1}"},             // a read error changes nothing
      {"{}", "n.m", "{\"k\":1}", true, true, "{\"n\":{\"m\":{\"k\":1}}}"},
      {"{\"a\":{\"y\":0},\"b\":1}", "", "{\"b\":2,\"a\":{\"x\":1}}", false, false, "{\"a\":{\"y\":0},\"b\":2}"},
  };
  for (const auto& c : cases) {
    LiveNodeCheck live(c.text);
    JsonDocument document = Read(c.target);
    EXPECT_EQ(document.MergeTextA(c.path, c.text, false, c.addMissing), c.result) << c.target << " " << c.text;
    EXPECT_EQ(document.ToTextA(), c.after) << c.target << " " << c.text;
  }
}

TEST(JsonDocument, MergeDecodesEscapesWhenAsked) {
  LiveNodeCheck live;
  JsonDocument document = Read("{}");
  EXPECT_TRUE(document.MergeTextW({}, W(L"{\"a\":\"\\u4e2d\"}"), true, true));
  EXPECT_EQ(document.GetTextA("a"), "中");
}

// A handle on a member outlives changes to its container and the container itself.
TEST(JsonLifetimes, HandleOnAReplacedMemberOfADestroyedRoot) {
  // The handle shares ownership of the "a" subtree. After "a" is replaced and the root destroyed,
  // it is the only owner left, with a reference count of 1.
  LiveNodeCheck live;
  JsonDocument member;
  {
    JsonDocument root = Read("{\"a\":{\"b\":1},\"c\":2}");
    member = root.GetMemberA("", "a");
    EXPECT_EQ(member.GetKeyNameA(), "a");
    EXPECT_TRUE(root.SetMemberA("", "a", JsonDocument::NewInt(5)));   // replaced in place
    EXPECT_EQ(root.ToTextA(), "{\"a\":5,\"c\":2}");
    // The replaced member is cut loose: it has no key name and no parent.
    EXPECT_EQ(member.GetKeyNameA(), "");
    EXPECT_EQ(member.GetParentA().GetRootNode(), nullptr);
    root.Destroy();
    EXPECT_EQ(root.GetRootNode(), nullptr);
  }
  EXPECT_EQ(member.ToTextA(), "{\"b\":1}");
  EXPECT_TRUE(member.SetTextA("b", "still here"));
  EXPECT_EQ(member.GetRootNode()->References(), 1);
}

TEST(JsonLifetimes, ClearedContainerDetachesChildrenHandlesKeep) {
  LiveNodeCheck live;
  JsonDocument root = Read("{\"a\":{\"b\":[1,2]},\"c\":[3]}");
  JsonDocument a = root.GetMemberA("", "a");
  JsonDocument item = root.GetItemA("c", 0);
  // Clearing a container detaches its children instead of destroying them. Handles keep them alive
  // as parentless roots after the old root is destroyed.
  root.ClearAtA("");
  EXPECT_EQ(root.ToTextA(), "{}");
  EXPECT_EQ(a.GetParentA().GetRootNode(), nullptr);
  EXPECT_EQ(a.GetKeyNameA(), "");
  EXPECT_EQ(item.GetParentA().GetRootNode(), nullptr);
  root.Destroy();
  EXPECT_EQ(a.ToTextA(), "{\"b\":[1,2]}");
  EXPECT_EQ(item.ToTextA(), "3");
  // The same through a parse that empties the root first.
  JsonDocument again = Read("{\"x\":{\"y\":1}}");
  JsonDocument x = again.GetMemberA("", "x");
  // Parsing into a document that already has a root detaches its old children the same way.
  ASSERT_TRUE(again.ParseA("[1]"));
  EXPECT_EQ(x.GetParentA().GetRootNode(), nullptr);
  EXPECT_EQ(x.ToTextA(), "{\"y\":1}");
}

TEST(JsonLifetimes, RemovedAndDetachedNodesBecomeRoots) {
  LiveNodeCheck live;
  JsonDocument root = Read("{\"a\":[1,2],\"b\":{\"c\":1}}");
  JsonDocument b = root.GetMemberA("", "b");
  // A removed member keeps its content through its handle but loses its key name.
  EXPECT_TRUE(root.RemoveKeyA("", "b"));
  EXPECT_EQ(b.GetKeyNameA(), "");
  EXPECT_EQ(b.ToTextA(), "{\"c\":1}");
  JsonDocument a = root.GetMemberA("", "a");
  // Detaching leaves the handle as the node's only owner, a root with a reference count of 1.
  a.DetachFromParent();
  EXPECT_EQ(root.ToTextA(), "{}");
  EXPECT_EQ(a.GetParentA().GetRootNode(), nullptr);
  EXPECT_EQ(a.GetRootNode()->References(), 1);
  EXPECT_EQ(a.ToTextA(), "[1,2]");
  a.DetachFromParent();   // a root: nothing happens
  EXPECT_EQ(a.ToTextA(), "[1,2]");
}

TEST(JsonLifetimes, CopiesRootNodesAndReferences) {
  LiveNodeCheck live;
  JsonDocument document = Read("{\"a\":1}");
  JsonNode* root = document.GetRootNode();
  EXPECT_EQ(root->References(), 1);
  {
    // Copy and assignment share the root rather than duplicating it: three handles give three
    // references, and a change through one handle is seen by the others.
    JsonDocument copy = document.Copy();
    JsonDocument assigned;
    assigned = copy;
    EXPECT_EQ(root->References(), 3);
    copy.SetIntA("a", 2);
    EXPECT_EQ(document.GetIntA("a"), 2);
  }
  EXPECT_EQ(root->References(), 1);
  // GetRootNode(true) adds a reference for the caller, bringing the count to 2.
  JsonNode* held = document.GetRootNode(true);
  EXPECT_EQ(held->References(), 2);
  JsonDocument other;
  // With false, AttachRootNode adopts the caller's reference without adding one, so the count
  // stays at 2.
  other.AttachRootNode(held, false);   // takes over our reference
  EXPECT_EQ(held->References(), 2);
  // Attaching null leaves the current root in place.
  other.AttachRootNode(nullptr);
  EXPECT_EQ(other.GetRootNode(), held);
  // The temporary from NewArray drops its reference at the end of this statement, leaving other as
  // the array's owner. Replacing held releases other's reference to it, so its count drops to 1.
  other.AttachRootNode(JsonDocument::NewArray().GetRootNode());   // adds its own reference
  EXPECT_EQ(other.ToTextA(), "[]");
  EXPECT_EQ(held->References(), 1);
  document.Clear();
  EXPECT_EQ(document.GetRootNode(), nullptr);
  EXPECT_EQ(document.ToTextA(), "");
}

TEST(JsonDocument, WideVariantsCarryUtf16WithATerminator) {
  LiveNodeCheck live;
  JsonDocument document;
  ASSERT_TRUE(document.CreateFromTextW(W(L"{\"名\":\"值\"}")));
  EXPECT_EQ(document.GetTextW(W(L"名")), W(L"值"));
  EXPECT_EQ(document.GetTextA("名"), "值");
  EXPECT_EQ(document.GetKeyNameW(W(L"名")), W(L"名"));
  // The root has no key, so the result is the two-byte terminator alone.
  EXPECT_EQ(document.GetKeyNameW(), ByteArray(2, 0));
  EXPECT_TRUE(document.SetTextW(W(L"新.键"), W(L"文本")));
  EXPECT_EQ(document.ToTextW(), W(L"{\"名\":\"值\",\"新\":{\"键\":\"文本\"}}"));
  // An object created along a path reports type 6.
  EXPECT_EQ(document.GetTypeW(W(L"新")), 6);
  EXPECT_TRUE(document.ExistsW(W(L"新.键")));
  EXPECT_TRUE(document.RemoveKeyW(W(L"新"), W(L"键")));
  EXPECT_EQ(document.GetCountW(W(L"新")), 0);
  // MakeArrayW turns the now empty object into an array. MakeObjectA then turns both that array
  // and the string "x" into empty objects.
  EXPECT_TRUE(document.MakeArrayW(W(L"新")));
  EXPECT_TRUE(document.SetMemberW({}, W(L"m"), JsonDocument::NewStringW(W(L"x"))));
  EXPECT_EQ(document.GetLiteralW(W(L"missing")), ByteArray(2, 0));
  EXPECT_EQ(document.ToTextA(), "{\"名\":\"值\",\"新\":[],\"m\":\"x\"}");
  EXPECT_TRUE(document.MakeObjectA("新"));
  EXPECT_TRUE(document.MakeObjectA("m"));
  EXPECT_EQ(document.ToTextA(), "{\"名\":\"值\",\"新\":{},\"m\":{}}");
  // A wide text ends at its first zero unit or at the end of its bytes, terminated or not.
  JsonDocument loose;
  EXPECT_TRUE(loose.ParseW(ByteArray{'{', 0, '}', 0}));
  int code = 0;
  // Three bytes leave half a UTF-16 unit, and ParseW fails and stores -5 in code.
  EXPECT_FALSE(loose.ParseW(ByteArray{'[', 0, ']'}, false, false, &code));
  EXPECT_EQ(code, -5);
  // The zero unit ends the text, so the trailing 'x' is ignored.
  EXPECT_TRUE(loose.ParseW(ByteArray{'[', 0, ']', 0, 0, 0, 'x', 0}));
  EXPECT_EQ(loose.ToTextA(), "[]");
  // Creating "g[1]" builds "g" as a two-item array. The returned handle refers to that node
  // itself, so setting it through the empty path changes the document.
  JsonDocument made = document.GetOrCreateW(W(L"g[1]"));
  made.SetBoolA("", true);
  EXPECT_EQ(document.ToTextA("g"), "[null,true]");
}
