/*
 * Tests the reader that turns UTF-16 JSON text into a node tree, its string, number and token
 * helpers, and the writer at great depth. One table of texts runs twice. The first run goes
 * through JsonDocument::CreateFromTextW and checks the code, the position and the text written
 * back. The second goes through ParseJsonText on a copy placed against a no-access page, so that
 * reading past the terminator faults. Tests that build nodes open a LiveNodeCheck, which in debug
 * builds fails them when nodes leak or are freed twice. The other tests pin scalar kinds, reuse of
 * the root across reads, code page 936 input, deep nesting, colliding names and the helper tables.
 */
#include "foundation/json_parser.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/handles.h"
#include "foundation/json_document.h"
#include "foundation/json_test_support.h"
#include "foundation/json_writer.h"

namespace {

// One table row: the text, the decodeEscapes and containersOnly flags passed through unchanged,
// the expected code and position, and the expected written text. Rows that succeed expect position
// 0, and rows that fail expect an emptied container as output.
struct ParseCase {
  std::wstring text;
  bool decode;
  bool containersOnly;
  int code;
  int position;
  std::wstring output;   // the document written back (escape on, not pretty)
};

// Positions count UTF-16 units from 0 and point at the failing token: in {"a":} the "}" is unit 5,
// so 5 is expected. An unclosed container reports the length plus one: {"a":1 has 6 units, giving
// 7.
const ParseCase kParseCases[] = {
    // Plain JSON.
    {L"{\"a\":1}", false, false, 0, 0, L"{\"a\":1}"},
    {L"{}", false, false, 0, 0, L"{}"},
    {L"[]", false, false, 0, 0, L"[]"},
    {L"{\"a\":[1,2],\"b\":{\"c\":null},\"d\":true,\"e\":false}", false, false, 0, 0,
     L"{\"a\":[1,2],\"b\":{\"c\":null},\"d\":true,\"e\":false}"},
    {L"[{\"a\":1},{\"b\":[true,null]}]", false, false, 0, 0, L"[{\"a\":1},{\"b\":[true,null]}]"},
    {L" {\r\n\t\"a\" : \"b\" ,\n \"c\":1 } ", false, false, 0, 0, L"{\"a\":\"b\",\"c\":1}"},
    {L"{\"名称\":\"值\"}", false, false, 0, 0, L"{\"名称\":\"值\"}"},
    // Numbers keep their spelling.
    {L"{\"a\":1.50}", false, false, 0, 0, L"{\"a\":1.50}"},
    {L"{\"a\":+5}", false, false, 0, 0, L"{\"a\":+5}"},
    {L"[1.5e3, -2, .5]", false, false, 0, 0, L"[1.5e3,-2,.5]"},
    {L"[1-2,1e,.]", false, false, 0, 0, L"[1-2,1e,.]"},   // the order of sign, dot and e is not checked
    {L"[1.2.3]", false, false, -6, 1, L"[]"},
    {L"[1e2e3]", false, false, -6, 1, L"[]"},
    {L"[tru]", false, false, -6, 1, L"[]"},
    {L"[True]", false, false, -6, 1, L"[]"},
    // Duplicate names: the last value in the first one's place.
    {L"{\"a\":1,\"a\":2}", false, false, 0, 0, L"{\"a\":2}"},
    {L"{\"a\":1,\"b\":2,\"a\":3}", false, false, 0, 0, L"{\"a\":3,\"b\":2}"},
    // Lenient arrays and objects.
    {L"[1,,2,]", false, false, 0, 0, L"[1,2]"},
    {L"[,]", false, false, 0, 0, L"[]"},
    {L"{\"a\":1,}", false, false, 0, 0, L"{\"a\":1}"},
    {L"[[1] 2]", false, false, 0, 0, L"[[1],2]"},
    {L"{\"a\":{}\"b\":1}", false, false, 0, 0, L"{\"a\":{},\"b\":1}"},
    {L"[{} {}]", false, false, -4, 4, L"[]"},
    {L"[1 2]", false, false, 0, 0, L"[1 ]"},   // the uncounted blank stays in the token, the 2 falls out
    {L"{a:1}", false, false, 0, 0, L"{\"a\":1}"},
    {L"{'a':'x'}", false, false, 0, 0, L"{\"a\":\"x\"}"},
    {L"['it\"s',\"it's\"]", false, false, 0, 0, L"[\"it\\\"s\",\"it's\"]"},
    {L"[\"a,b]\"]", false, false, 0, 0, L"[\"a,b]\"]"},
    // Object structure errors.
    {L"{,}", false, false, -6, 0, L"{}"},
    {L"{\"a\":1,,\"b\":2}", false, false, -6, 0, L"{}"},
    {L"{\"a\"}", false, false, -6, 0, L"{}"},
    {L"{\"a\":}", false, false, -6, 5, L"{}"},
    {L"{\"a\" x:1}", false, false, -4, 5, L"{}"},
    {L"{\"a\"\"b\":1}", false, false, -4, 4, L"{}"},
    {L"{:1}", false, false, -4, 1, L"{}"},
    {L"{{}}", false, false, -4, 1, L"{}"},
    {L"{\"a\":1 \"b\":2}", false, false, -6, 5, L"{}"},
    {L"{\"a\":1x{}}", false, false, -6, 5, L"{}"},
    {L"[1x[]]", false, false, -6, 1, L"[]"},
    {L"[1}", false, false, -6, 1, L"[]"},
    // Unclosed containers and quotes.
    {L"{\"a\":1", false, false, -5, 7, L"{}"},
    {L"{\"a\":{\"b\":1}", false, false, -5, 13, L"{}"},
    {L"[1,[2]", false, false, -5, 7, L"[]"},
    {L"[\"abc]", false, false, -7, 1, L"[]"},
    {L"{\"a\":\"xyz", false, false, -7, 2, L"{}"},
    {L"{\"abc", false, false, -6, 0, L"{}"},
    {L"{'a", false, false, -6, 0, L"{}"},
    // Escapes that end the text: never read or copied past its end.
    {L"[\\u", false, false, -6, 1, L"[]"},
    {L"[\\", false, false, -6, 1, L"[]"},
    {L"[\"\\u00", false, false, -7, 1, L"[]"},
    {L"[\"\\u00", true, false, -7, 1, L"[]"},
    {L"[\"\\", false, false, -7, 1, L"[]"},
    {L"{\"a\\", false, false, -6, 0, L"{}"},
    {L"{\"a\\u", true, false, -6, 0, L"{}"},
    {L"{\"a\":\"\\u", true, false, -7, 2, L"{}"},
    {L"{\"a\":\\", false, false, -6, 5, L"{}"},
    // Text outside the containers.
    {L"cb({\"a\":1});", false, true, 0, 0, L"{\"a\":1}"},
    {L"cb({\"a\":1});", false, false, -6, 0, L"{}"},
    {L"[1]x", false, false, -6, 0, L"[]"},
    {L"{\"a\":1}}", false, false, -6, 0, L"{}"},
    {L"{\"a\":1}{\"b\":2}", false, false, 0, 0, L"{\"a\":1,\"b\":2}"},
    {L"{\"a\":1}[2]", false, false, 0, 0, L"[2]"},
    // A top-level scalar is the whole text.
    {L"12", false, false, 0, 0, L"12"},
    {L"12 ", false, false, 0, 0, L"12 "},
    {L"\"abc\"", false, false, 0, 0, L"\"abc\""},
    {L" \"abc\"", false, false, -6, 0, L"{}"},
    {L"true", false, false, 0, 0, L"true"},
    {L" true", false, false, -6, 0, L"{}"},
    {L"null", false, false, 0, 0, L"null"},
    {L"\"a{b\"", false, false, -4, 4, L"{}"},   // the "{" inside still opens an object
    {L"'x'", false, false, 0, 0, L"\"x\""},
    {L"abc", false, false, -6, 0, L"{}"},
    // Empty texts.
    {L"", false, false, -2, 0, L"{}"},
    {L"  \r\n", false, false, 0, 0, L"{}"},
    // String escapes.
    {L"[\"\\u0041\"]", true, false, 0, 0, L"[\"A\"]"},
    {L"[\"\\u0041\"]", false, false, 0, 0, L"[\"\\\\u0041\"]"},
    {L"[\"a\\u0000b\"]", true, false, 0, 0, L"[\"ab\"]"},
    {L"[\"\\u4e2d\\u6587\"]", true, false, 0, 0, L"[\"中文\"]"},
    {L"[\"\\u00zz\"]", true, false, 0, 0, L"[\"\\\\u00zz\"]"},
    {L"[\"a\\nb\"]", false, false, 0, 0, L"[\"a\\r\\nb\"]"},
    {L"[\"\\r\\n\"]", false, false, 0, 0, L"[\"\\r\\n\"]"},
    {L"[\"\\n\"]", false, false, 0, 0, L"[\"\\r\\n\"]"},   // the quote stands before it
    {L"[\"\\b\\t\\f\\/\\\\\\\"\"]", false, false, 0, 0, L"[\"\\b\\t\\f/\\\\\\\"\"]"},
    {L"[\"\\q\"]", false, false, 0, 0, L"[\"\\\\q\"]"},
    {L"{\"\\nk\":1}", false, false, 0, 0, L"{\"\\nk\":1}"},
    {L"{\"\\u0041\":1}", true, false, 0, 0, L"{\"A\":1}"},
    {L"{\"a\\\"b\":\"c\\\"d\"}", false, false, 0, 0, L"{\"a\\\"b\":\"c\\\"d\"}"},
    {L"{\"a/b\":\"c/d\"}", false, false, 0, 0, L"{\"a\\/b\":\"c/d\"}"},
};

// Turns the UTF-16 bytes from ToTextW, called with no arguments, into a wstring; the table's
// output column is compared in this form.
std::wstring Written(const JsonDocument& document) { return Str(document.ToTextW()); }

// A page whose last bytes hold a text, followed by a page that faults on any access.
class GuardedText {
 public:
  // Reserves and commits two pages, makes the second one no-access, and copies the text with its
  // terminator so that the terminator ends exactly at the page boundary. With 4096-byte pages and
  // the text {} (two units plus terminator, 6 bytes with the 2-byte wchar_t of Windows), the copy
  // starts at offset 4090.
  explicit GuardedText(const std::wstring& text) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    size_t page = info.dwPageSize;
    memory_.reset(VirtualAlloc(nullptr, page * 2, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    // A failed allocation leaves memory_ empty and text_ null, and ok() then reports false.
    if (!memory_) return;
    auto* base = static_cast<unsigned char*>(memory_.get());
    DWORD old = 0;
    // Recorded so that ok() also fails when the protection was not applied, since an unprotected
    // second page would let an overread go unnoticed.
    guarded_ = VirtualProtect(base + page, page, PAGE_NOACCESS, &old) != FALSE;
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    text_ = reinterpret_cast<wchar_t*>(base + page - bytes);
    memcpy(text_, text.c_str(), bytes);
  }
  bool ok() const { return memory_ && guarded_; }
  const wchar_t* text() const { return text_; }

 private:
  UniqueVirtualMemory memory_;
  bool guarded_ = false;
  wchar_t* text_ = nullptr;
};

}  // namespace

// Code and position start at 99, so a path that leaves either unwritten fails; the returned flag
// must be true exactly when the expected code is 0.
TEST(JsonReader, TableOfTextsCodesPositionsAndOutput) {
  for (const ParseCase& c : kParseCases) {
    LiveNodeCheck live(Show(c.text));
    JsonDocument document;
    int code = 99, position = 99;
    bool ok = document.CreateFromTextW(W(c.text), c.decode, c.containersOnly, &code, &position);
    EXPECT_EQ(ok, c.code == 0) << Show(c.text);
    EXPECT_EQ(code, c.code) << Show(c.text);
    EXPECT_EQ(position, c.position) << Show(c.text);
    EXPECT_EQ(Written(document), c.output) << Show(c.text);
  }
}

// The same texts read from the end of a page that is followed by a no-access page: a read past the
// terminator faults the test program.
TEST(JsonReader, TextsAtTheEndOfAPageAreNotOverread) {
  for (const ParseCase& c : kParseCases) {
    if (c.text.empty()) continue;
    GuardedText guarded(c.text);
    ASSERT_TRUE(guarded.ok());
    LiveNodeCheck live(Show(c.text));
    // A fresh object root for each row. This run checks only the code and position, not the tree,
    // and the root is released before the row's LiveNodeCheck ends.
    JsonNode* root = JsonNode::Create(JsonNodeKind::Object);
    int position = 99;
    EXPECT_EQ(ParseJsonText(root, guarded.text(), c.decode, c.containersOnly, &position), c.code)
        << Show(c.text);
    EXPECT_EQ(position, c.position) << Show(c.text);
    root->Release();
  }
}

TEST(JsonReader, ScalarsGetTheirKindsAndValues) {
  LiveNodeCheck live;
  JsonDocument document;
  // Scalars keep the spelling of their text as a literal beside the typed value: 1.50 reads as the
  // double 1.5 but its literal stays "1.50", and +5 is integral with literal "+5".
  ASSERT_TRUE(document.ParseA("{\"i\":1,\"d\":1.50,\"p\":+5,\"s\":\"x\",\"t\":true,\"f\":false,\"n\":null,"
                              "\"big\":12345678901234}"));
  EXPECT_EQ(document.GetTypeA("i"), static_cast<int>(JsonNodeKind::Int64));
  EXPECT_EQ(document.GetLiteralA("i"), "1");
  EXPECT_EQ(document.GetTypeA("d"), static_cast<int>(JsonNodeKind::Double));
  EXPECT_EQ(document.GetDoubleA("d"), 1.5);
  EXPECT_EQ(document.GetLiteralA("d"), "1.50");
  EXPECT_EQ(document.GetTypeA("p"), static_cast<int>(JsonNodeKind::Int64));   // a leading sign is integral
  EXPECT_EQ(document.GetInt64A("p"), 5);
  EXPECT_EQ(document.GetLiteralA("p"), "+5");
  EXPECT_EQ(document.GetTypeA("s"), static_cast<int>(JsonNodeKind::String));
  EXPECT_EQ(document.GetTypeA("t"), static_cast<int>(JsonNodeKind::Boolean));
  EXPECT_TRUE(document.GetBoolA("t"));
  EXPECT_FALSE(document.GetBoolA("f"));
  EXPECT_EQ(document.GetTypeA("n"), static_cast<int>(JsonNodeKind::Null));
  EXPECT_EQ(document.GetInt64A("big"), 12345678901234LL);

  // A scalar standing alone becomes the root itself, and the same document takes a second read
  // that yields a different scalar kind.
  JsonDocument top;
  ASSERT_TRUE(top.ParseA("12"));
  EXPECT_EQ(top.GetTypeA(), static_cast<int>(JsonNodeKind::Int64));
  ASSERT_TRUE(top.ParseA("\"abc\""));
  EXPECT_EQ(top.GetTypeA(), static_cast<int>(JsonNodeKind::String));
  EXPECT_EQ(top.GetTextA(), "abc");
}

TEST(JsonReader, LineBreakEscapesInStrings) {
  LiveNodeCheck live;
  JsonDocument document;
  // A "\n" escape after another character becomes "\r\n", and one after an existing "\r" is not
  // doubled, so "\r\n" stays a single pair.
  ASSERT_TRUE(document.ParseA("{\"a\":\"a\\nb\",\"b\":\"\\r\\n\",\"\\nk\":1}"));
  EXPECT_EQ(Str(document.GetTextW(W(L"a"))), std::wstring(L"a\r\nb"));
  EXPECT_EQ(Str(document.GetTextW(W(L"b"))), std::wstring(L"\r\n"));
  std::vector<std::string> keys;
  ASSERT_EQ(document.GetKeysA("", keys), 3);
  // Names are unescaped without their quotes, so the escape at the start of this one stays a bare
  // line feed; keys come back in insertion order, which puts it third.
  EXPECT_EQ(keys[2], "\nk");
}

TEST(JsonReader, ParseKeepsTheRootAndAnEmptyTextChangesNothing) {
  LiveNodeCheck live;
  JsonDocument document;
  ASSERT_TRUE(document.ParseA("{\"a\":1}"));
  // Copy shares the root with document, as the GetRootNode check below shows, so every later read
  // into document is visible through shared.
  JsonDocument shared = document.Copy();
  int code = 0, position = 5;
  // An empty text fails with -2 and position 0 and leaves the existing tree as it was.
  EXPECT_FALSE(document.ParseA("", false, false, &code, &position));
  EXPECT_EQ(code, -2);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(document.ToTextA(), "{\"a\":1}");
  ASSERT_TRUE(document.ParseA("{\"b\":2}"));
  EXPECT_EQ(shared.ToTextA(), "{\"b\":2}");   // same root, new content
  EXPECT_EQ(shared.GetRootNode(), document.GetRootNode());

  // A failed read empties the root and keeps its kind.
  EXPECT_FALSE(document.ParseA("{\"c\":1", false, false, &code, &position));
  EXPECT_EQ(code, -5);
  EXPECT_EQ(shared.ToTextA(), "{}");

  // CreateFromText puts a new root in place; the old handle keeps the old tree.
  ASSERT_TRUE(document.CreateFromTextA(std::string("[1]")));
  EXPECT_EQ(shared.ToTextA(), "{}");
  EXPECT_EQ(document.ToTextA(), "[1]");
  // With no text, the new root is an empty object.
  ASSERT_TRUE(document.CreateFromTextA());
  EXPECT_EQ(document.ToTextA(), "{}");
  EXPECT_FALSE(document.CreateFromTextA(std::string(""), false, false, &code));
  EXPECT_EQ(code, -2);
}

TEST(JsonReader, NoRootOrNoTextReportsMinusTwo) {
  int position = 7;
  // Even without a root the call writes 0 to position. A null text also gives -2, and a null
  // position pointer is accepted.
  EXPECT_EQ(ParseJsonText(nullptr, L"{}", false, false, &position), -2);
  EXPECT_EQ(position, 0);
  LiveNodeCheck live;
  JsonNode* root = JsonNode::Create(JsonNodeKind::Object);
  EXPECT_EQ(ParseJsonText(root, nullptr, false, false, &position), -2);
  EXPECT_EQ(ParseJsonText(root, L"", false, false, nullptr), -2);
  root->Release();
}

TEST(JsonReader, CodePage936TextIsConvertedAndPositionsCountUtf16Units) {
  LiveNodeCheck live;
  JsonDocument document;
  int code = 0, position = 0;
  // ParseA converts code page 936 input to UTF-16 before reading, and ToTextA converts back, so
  // names and values round-trip unchanged.
  ASSERT_TRUE(document.ParseA("{\"软件\":\"转换器\"}"));
  EXPECT_EQ(document.GetTextA("软件"), "转换器");
  EXPECT_EQ(document.ToTextA(), "{\"软件\":\"转换器\"}");
  // Two Chinese characters are four bytes but two code units before the bad token.
  EXPECT_FALSE(document.ParseA("[\"中文\",x]", false, false, &code, &position));
  EXPECT_EQ(code, -6);
  // The units are "[" 0, quote 1, the two characters 2 and 3, quote 4, comma 5 and x 6; counting
  // the four bytes instead would give 8.
  EXPECT_EQ(position, 6);
}

TEST(JsonReader, DeepNestingBeyondTheInitialStack) {
  LiveNodeCheck live;
  // 3000 levels around one value; the written text must equal the input, with every bracket closed
  // in order.
  std::wstring text = std::wstring(3000, L'[') + L"1" + std::wstring(3000, L']');
  JsonDocument document;
  ASSERT_TRUE(document.ParseW(W(text)));
  EXPECT_EQ(Written(document), text);
}

TEST(JsonReader, HundredThousandLevelsParseWriteCopyAndRelease) {
  // One hundred thousand levels of arrays and of objects are read, written, cloned, cleared and
  // merged. An unclosed run of the same depth must fail and release every node it built, which the
  // outer LiveNodeCheck verifies in debug builds.
  const int depth = 100000;
  LiveNodeCheck live;
  {
    std::wstring arrays = std::wstring(depth, L'[') + std::wstring(depth, L']');
    JsonDocument document;
    ASSERT_TRUE(document.ParseW(W(arrays)));
    EXPECT_EQ(Written(document), arrays);
    JsonDocument copy = document.CloneAtA("");
    EXPECT_EQ(Written(copy), arrays);
    // Clearing at the root path "" drops the whole chain, and the root stays an array.
    document.ClearAtA("");
    EXPECT_EQ(Written(document), L"[]");
  }
  {
    std::wstring objects;
    for (int i = 0; i < depth; ++i) objects += L"{\"a\":";
    objects += L"1";
    objects += std::wstring(depth, L'}');
    JsonDocument document;
    ASSERT_TRUE(document.ParseW(W(objects)));
    EXPECT_EQ(Written(document), objects);
    // Merging the same deep object into itself replaces the innermost value.
    std::wstring changed = objects;
    // The only "1" in the text is the innermost value, since the names use "a" and everything else
    // is braces, colons and quotes.
    changed[changed.find(L'1')] = L'2';
    EXPECT_TRUE(document.MergeTextW({}, W(changed)));
    EXPECT_EQ(Written(document), changed);
  }
  {
    // Unclosed at the end: the reader fails with -5 and releases what it built.
    std::wstring open = std::wstring(depth, L'[');
    JsonDocument document;
    int code = 0, position = 0;
    EXPECT_FALSE(document.ParseW(W(open), false, false, &code, &position));
    EXPECT_EQ(code, -5);
    // The text's length is depth, so the unclosed rule gives depth + 1.
    EXPECT_EQ(position, depth + 1);
  }
}

TEST(JsonReader, NamesThatCollideUnderAPlainHashParseAndAreFound) {
  LiveNodeCheck live;
  // CollidingName sets sixteen blocks from the bits of choice, so 0 to 65535 give distinct names
  // that share one multiply-by-31 hash. A Count of 65536 shows that none was merged as a
  // duplicate, and the sampled lookups find each name with its own value.
  const int count = 65536;
  std::wstring text = L"{";
  for (int choice = 0; choice < count; ++choice) {
    if (choice > 0) text += L',';
    text += L'"' + CollidingName(choice) + L"\":" + std::to_wstring(choice);
  }
  text += L'}';
  JsonDocument document;
  ASSERT_TRUE(document.ParseW(W(text)));
  JsonNode* root = document.GetRootNode();
  ASSERT_EQ(root->Count(), count);
  for (int choice : {0, 1, 12345, 40000, count - 1}) {
    JsonNode* member = root->FindMember(CollidingName(choice));
    ASSERT_NE(member, nullptr) << choice;
    EXPECT_EQ(member->IntegerValue(), choice);
  }
}

// Thirty thousand nested objects: indented, the text stays a small multiple of the compact one and
// reads back as the same document.
TEST(JsonWriter, DeepNestingIndentsWithinAFixedMultiple) {
  LiveNodeCheck live;
  const int depth = 30000;
  std::wstring objects;
  for (int i = 0; i < depth; ++i) objects += L"{\"a\":";
  objects += L"1" + std::wstring(depth, L'}');
  JsonDocument document;
  ASSERT_TRUE(document.ParseW(W(objects)));
  std::wstring pretty = Str(document.ToTextW({}, true));
  EXPECT_LT(pretty.size(), objects.size() * 16);
  // Indentation uses CRLF and one tab per level, with no blank after the colon.
  EXPECT_EQ(pretty.substr(0, 14), L"{\r\n\t\"a\":{\r\n\t\t\"");
  // Indentation grows to 32 tabs and no further, which keeps the text under 16 times the compact
  // size at this depth.
  EXPECT_NE(pretty.find(std::wstring(32, L'\t') + L"\"a\""), std::wstring::npos);
  EXPECT_EQ(pretty.find(std::wstring(33, L'\t')), std::wstring::npos);
  JsonDocument again;
  ASSERT_TRUE(again.ParseW(W(pretty)));
  // Reading the indented text back and writing it compactly must give the original input.
  EXPECT_EQ(Written(again), objects);
}

// A million levels, built node by node: the indented text is written (or refused) without an
// exception leaving the writer.
TEST(JsonWriter, MillionLevelsWriteWithoutAnException) {
  LiveNodeCheck live;
  const int depth = 1000000;
  // The chain is built with PutMember rather than read from text, so only the writer meets the
  // million levels.
  JsonNode* root = JsonNode::Create(JsonNodeKind::Object);
  JsonNode* inner = root;
  for (int i = 1; i < depth; ++i) {
    JsonNode* child = JsonNode::Create(JsonNodeKind::Object);
    ASSERT_TRUE(inner->PutMember(L"a", child));
    inner = child;
  }
  JsonNode* one = JsonNode::Create();
  one->SetInt(1);
  ASSERT_TRUE(inner->PutMember(L"a", one));
  std::wstring pretty = WriteJsonText(root, true, true, 0);
  root->Release();
  const size_t compact = static_cast<size_t>(depth) * 6 + 1;   // {"a": per level, the 1, the braces
  // Being longer than the compact size shows that the indented text was written rather than
  // refused.
  EXPECT_GT(pretty.size(), compact);
  EXPECT_LT(pretty.size(), compact * 16);
  // The text ends with the second-level object closing at one tab and the root closing at none.
  EXPECT_EQ(pretty.substr(pretty.size() - 5), L"\t}\r\n}");
}

struct IntegerCase {
  std::wstring text;
  int64_t value;
};

// Reads past the 64-bit range give the nearest value that fits.
TEST(ReadInteger, Table) {
  // Leading blanks are skipped, reading stops at the first non-digit, and texts without digits
  // give 0. Past the range the value clamps, so 2^64 + 1 gives INT64_MAX rather than wrapping
  // around to 1.
  const IntegerCase cases[] = {
      {L"0", 0},
      {L"12", 12},
      {L"+5", 5},
      {L"-7x", -7},
      {L"  42", 42},
      {L"1 2", 1},
      {L"", 0},
      {L"-", 0},
      {L"9223372036854775807", INT64_MAX},
      {L"9223372036854775808", INT64_MAX},
      {L"99999999999999999999999", INT64_MAX},
      {L"-9223372036854775808", INT64_MIN},
      {L"-9223372036854775809", INT64_MIN},
      {L"-99999999999999999999999", INT64_MIN},
      {L"18446744073709551617", INT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadInteger(c.text), c.value) << Show(c.text);
}

TEST(JsonReader, IntegersBeyondSixtyFourBitsSaturateAndKeepTheirText) {
  LiveNodeCheck live;
  JsonDocument document;
  // Out-of-range integers stay of kind Int64 with a clamped value, keep their full spelling as the
  // literal and are written back from it. The string "s" read as an integer clamps the same way.
  ASSERT_TRUE(document.ParseA("{\"up\":9223372036854775808,\"down\":-99999999999999999999,"
                              "\"s\":\"18446744073709551616\"}"));
  EXPECT_EQ(document.GetTypeA("up"), static_cast<int>(JsonNodeKind::Int64));
  EXPECT_EQ(document.GetInt64A("up"), INT64_MAX);
  EXPECT_EQ(document.GetLiteralA("up"), "9223372036854775808");
  EXPECT_EQ(document.GetInt64A("down"), INT64_MIN);
  EXPECT_EQ(document.GetLiteralA("down"), "-99999999999999999999");
  EXPECT_EQ(document.GetInt64A("s"), INT64_MAX);
  EXPECT_EQ(document.ToTextA(), "{\"up\":9223372036854775808,\"down\":-99999999999999999999,"
                                "\"s\":\"18446744073709551616\"}");
}

struct UnescapeCase {
  std::wstring in;
  bool decode;
  std::wstring out;
};

TEST(UnescapeJsonString, Table) {
  const UnescapeCase cases[] = {
      {L"plain", false, L"plain"},
      {L"a\\\\b", false, L"a\\b"},
      {L"\\\\n", false, L"\\n"},   // an escaped backslash is not read again
      {L"\\/\\\"", false, L"/\""},
      {L"\\b\\t\\r\\f", false, L"\b\t\r\f"},
      {L"a\\nb", false, L"a\r\nb"},
      {L"\\nb", false, L"\nb"},
      {L"\r\\n", false, L"\r\n"},
      {L"\\u0041", true, L"A"},
      {L"\\u0041", false, L"\\u0041"},
      {L"x\\u0000y", true, L"xy"},
      {L"\\u00", true, L"\\u00"},
      {L"\\u", true, L"\\u"},
      {L"\\u12G4", true, L"\\u12G4"},
      {L"\\uD83D\\uDE00", true, L"\xD83D\xDE00"},
      {L"\\q", false, L"\\q"},
      {L"end\\", false, L"end\\"},
  };
  for (const auto& c : cases) {
    std::wstring text = c.in;
    UnescapeJsonString(text, c.decode);
    EXPECT_EQ(text, c.out) << Show(c.in);
  }
}

struct ClassifyCase {
  std::wstring token;
  int kind;
};

TEST(ClassifyToken, Table) {
  // Return values are 0 null, 3 boolean, 1 floating, 2 integral and -1 none, and words match
  // case-sensitively. "1-2" and "--1" count as floating while "1..2", "1ee2" and "1+2-3" are none.
  // "1 2" and "\x01" count as integral, while a full-width digit does not.
  const ClassifyCase cases[] = {
      {L"null", 0},   {L"true", 3},   {L"false", 3},   {L"Null", -1},  {L"", -1},     {L"12", 2},
      {L"-12", 2},    {L"+12", 2},    {L"1.5", 1},     {L".5", 1},     {L"1e5", 1},   {L"1E+5", 1},
      {L"1-2", 1},    {L"1..2", -1},  {L"1ee2", -1},   {L"1+2-3", -1}, {L"e5", -1},   {L"0x10", -1},
      {L"1 2", 2},    {L"\x01", 2},   {L"１", -1},     {L"--1", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyToken(c.token), c.kind) << Show(c.token);
}
