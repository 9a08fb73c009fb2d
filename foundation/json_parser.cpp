/*
 * Reads JSON text into a JsonNode tree in one pass, with an explicit stack of open containers in
 * place of recursion. Run steps over each code unit, opening containers on { and [ and otherwise
 * handing the position to the scanner for the innermost container, which reads one item or member,
 * adds it, and leaves i_ on the delimiter that Run's loop steps past. Each stack entry's state
 * tells what may come next. Any error empties the root and reports the code-unit offset. The free
 * functions unescape strings, classify tokens and read numbers.
 */
#include "foundation/json_parser.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <new>
#include <vector>

#include "foundation/text.h"

namespace {

// kAfterContainer marks that a nested container just closed, so a following comma only separates
// and adds nothing.
enum State { kExpectName = 1, kExpectValue = 2, kAfterContainer = 3 };

struct StackEntry {
  JsonNode* container;   // not counted: the tree holds every open container
  int state;
};

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
// Single quotes open and close strings as double ones do.
bool IsQuote(wchar_t c) { return c == L'"' || c == L'\''; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// The four code units after "\u", or -1 when they are not all hexadecimal digits (the escape is
// then kept as written). Stops at the first non-digit, so it never reads past the terminator.
int ReadHexUnit(const std::wstring& text, size_t first) {
  int value = 0;
  for (size_t k = 0; k < 4; ++k) {
    int digit = first + k < text.size() ? HexDigit(text[first + k]) : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

class JsonReader {
 public:
  // text must stay valid while the reader runs and hold a terminator at text[length], which Run
  // reads.
  JsonReader(JsonNode* root, const wchar_t* text, size_t length, bool decodeEscapes, bool containersOnly)
      : root_(root), text_(text), length_(length), decode_(decodeEscapes), containersOnly_(containersOnly) {}

  int Run(int* position);

 private:
  int OpenContainer(JsonNodeKind kind, size_t nameStart, size_t nameLength);
  int ScanElement();
  int ScanTopLevel();
  int ScanArray();
  int ScanObject();
  int AddValue(JsonNode* container, size_t tokenStart, size_t length, size_t nameStart, size_t nameLength);
  void FillValue(JsonNode* node, const std::wstring& token, int kind);
  void Pop();
  size_t EscapeLength() const;
  std::wstring Name(size_t start, size_t length) const;

  JsonNode* root_;
  const wchar_t* text_;
  size_t length_;
  bool decode_;
  bool containersOnly_;
  // Current offset, shared by Run and every scanner; scanners move it forward to the end of what
  // they read.
  size_t i_ = 0;
  std::vector<StackEntry> stack_;
};

int JsonReader::Run(int* position) {
  // The root is emptied before reading and again on any error, so a failed read leaves no partial
  // tree.
  root_->Empty();
  // i_ runs up to length_ so the terminator is reached; blanks and that terminator are skipped
  // between elements.
  for (i_ = 0; i_ <= length_; ++i_) {
    wchar_t c = text_[i_];
    if (IsBlank(c) || c == 0) continue;
    // Stays kJsonNoMemory only when bad_alloc escapes the scan.
    int result = kJsonNoMemory;
    try {
      result = c == L'{'   ? OpenContainer(JsonNodeKind::Object, 0, 0)
               : c == L'[' ? OpenContainer(JsonNodeKind::Array, 0, 0)
                           : ScanElement();
    } catch (const std::bad_alloc&) {
      // A text too large for memory is a read failure, never an exception out of the reader.
    }
    if (result != 0) {
      root_->Empty();
      *position = static_cast<int>(i_);
      return result;
    }
  }
  // A text that ends inside a container fails even if all read so far was valid; position is then
  // length + 1.
  if (!stack_.empty()) {
    root_->Empty();
    *position = static_cast<int>(i_);
    return kJsonUnclosed;
  }
  return kJsonOk;
}

// An escape skips six code units for "\u" and two otherwise, but never past the end of the text:
// a text ending in "\u" must not move the scan (and the copied token) beyond its terminator.
size_t JsonReader::EscapeLength() const {
  size_t wanted = i_ + 1 < length_ && text_[i_ + 1] == L'u' ? 6 : 2;
  return std::min(wanted, length_ - i_);
}

std::wstring JsonReader::Name(size_t start, size_t length) const {
  // Names are unescaped like values, with the same decodeEscapes choice.
  std::wstring name(text_ + start, length);
  UnescapeJsonString(name, decode_);
  return name;
}

void JsonReader::Pop() {
  stack_.pop_back();
  if (!stack_.empty()) stack_.back().state = kAfterContainer;
}

int JsonReader::OpenContainer(JsonNodeKind kind, size_t nameStart, size_t nameLength) {
  // An object first expects a name, an array a value.
  int state = kind == JsonNodeKind::Object ? kExpectName : kExpectValue;
  if (stack_.empty()) {
    // A root that already is of this kind keeps its members: {"a":1}{"b":2} reads as one object.
    if (kind == JsonNodeKind::Object) {
      root_->MakeObject();
    } else {
      root_->MakeArray();
    }
    stack_.push_back({root_, state});
    return kJsonOk;
  }
  StackEntry top = stack_.back();
  // A nested container may stand only where a value may: after a name and colon in an object, or
  // at an item position in an array; {{}} fails here.
  if (top.state != kExpectValue) return kJsonObjectError;
  bool toObject = top.container->Kind() == JsonNodeKind::Object;
  if (toObject && nameLength == 0) return kJsonObjectError;
  std::wstring name = toObject ? Name(nameStart, nameLength) : std::wstring();
  JsonNode* node = JsonNode::Create(kind);
  // The parent adopts the new container's reference; the stack entry is not counted. A repeated
  // name replaces the earlier member in its place.
  bool added = toObject ? top.container->PutMember(name, node) : top.container->AppendItem(node);
  if (!added) return kJsonNoMemory;
  stack_.push_back({node, state});
  return kJsonOk;
}

int JsonReader::ScanElement() {
  // With containersOnly, top-level text outside brackets is passed over without effect.
  if (stack_.empty()) return containersOnly_ ? kJsonOk : ScanTopLevel();
  return stack_.back().container->Kind() == JsonNodeKind::Array ? ScanArray() : ScanObject();
}

// Outside every container the whole text is one token. Every further character up to the next
// "{" or "[" would read the same token with the same result, so the scan moves on to that bracket.
int JsonReader::ScanTopLevel() {
  // With no container AddValue fills root_ directly; a root text that is not a valid token fails
  // here.
  int result = AddValue(nullptr, 0, length_, 0, 0);
  if (result != kJsonOk) return result;
  size_t next = i_ + 1;
  while (next < length_ && text_[next] != L'{' && text_[next] != L'[') ++next;
  // Left one before the bracket so Run's ++i_ lands on it and opens the container; with no bracket
  // the scan ends at the terminator.
  i_ = next - 1;
  return kJsonOk;
}

int JsonReader::ScanArray() {
  JsonNode* array = stack_.back().container;
  if (stack_.back().state == kAfterContainer) {
    stack_.back().state = kExpectValue;
    // After a nested container the comma only separates; any other character is scanned as a value
    // position, so ']' closes the array.
    if (text_[i_] == L',') return kJsonOk;
  }
  if (stack_.back().state != kExpectValue) return kJsonValueError;
  // tokenStart moves past leading blanks while n is still 0.
  size_t tokenStart = i_;
  size_t n = 0;
  wchar_t quote = 0;
  while (i_ < length_) {
    wchar_t c = text_[i_];
    if (!quote && IsBlank(c)) {
      // Blanks after the token began are not counted but stay inside the copied run.
      ++i_;
      if (n == 0) tokenStart = i_;
      continue;
    }
    // Only the quote that opened the string closes it, so an apostrophe inside a double-quoted
    // string is kept.
    if (IsQuote(c)) {
      if (!quote) {
        quote = c;
      } else if (c == quote) {
        quote = 0;
      }
      ++i_;
      ++n;
      continue;
    }
    // An escape is taken whole, so an escaped quote or bracket neither ends the string nor acts as
    // a delimiter.
    if (c == L'\\') {
      size_t skip = EscapeLength();
      i_ += skip;
      n += skip;
      continue;
    }
    if (!quote) {
      if (c == L'{' || c == L'[') {
        // A bracket at an item's start opens a nested container; after other text it is a value
        // error at the token's start.
        if (n == 0) return OpenContainer(c == L'{' ? JsonNodeKind::Object : JsonNodeKind::Array, 0, 0);
        i_ = tokenStart;
        return kJsonValueError;
      }
      if (c == L']') {
        // The array is closed before the last item is added; array still points at it, and i_
        // stays on ']' for Run to pass.
        Pop();
        if (n > 0) break;
        return kJsonOk;
      }
      // i_ stays on the comma, which Run's loop steps past.
      if (c == L',') break;
    }
    ++i_;
    ++n;
  }
  if (quote) {
    i_ = tokenStart;
    return kJsonOpenQuote;
  }
  // So [], [1,] and [,,] add no extra item.
  if (n == 0) return kJsonOk;   // empty elements add nothing
  return AddValue(array, tokenStart, n, 0, 0);
}

int JsonReader::ScanObject() {
  JsonNode* object = stack_.back().container;
  int state = stack_.back().state;
  // As in arrays, after a nested container a comma only separates.
  if (state == kAfterContainer) {
    state = kExpectName;
    stack_.back().state = state;
    if (text_[i_] == L',') return kJsonOk;
  }
  if (state != kExpectName) return kJsonObjectError;
  // m counts name units and n value units; a value's quotes count into n, a name's quotes do not.
  size_t nameStart = i_, m = 0, valueStart = 0, n = 0;
  bool nameClosed = false;
  bool closedByBrace = false;
  wchar_t quote = 0;
  while (i_ < length_) {
    wchar_t c = text_[i_];
    if (!quote && IsBlank(c)) {
      ++i_;
      if (state == kExpectName && m == 0) nameStart = i_;
      if (state == kExpectValue && n == 0) valueStart = i_;
      continue;
    }
    // In a name the quote must come first: a"b" fails.
    if (!quote && IsQuote(c)) {
      if (state == kExpectName) {
        if (m > 0) return kJsonObjectError;
        nameStart = i_ + 1;   // the quotes are not part of the name
      } else {
        ++n;
      }
      quote = c;
      ++i_;
      continue;
    }
    if (quote && c == quote) {
      quote = 0;
      ++i_;
      if (state == kExpectValue) {
        ++n;
      } else {
        nameClosed = true;
      }
      continue;
    }
    if (c == L'\\') {
      size_t skip = EscapeLength();
      i_ += skip;
      (state == kExpectName ? m : n) += skip;
      continue;
    }
    if (!quote) {
      // The colon is a delimiter only where it ends the name; an unquoted colon inside a value
      // counts into the value.
      if (c == L':' && state == kExpectName) {
        if (m == 0) return kJsonObjectError;
        ++i_;
        valueStart = i_;
        n = 0;
        state = kExpectValue;
        // The entry records kExpectValue so OpenContainer accepts a nested container after this
        // name.
        stack_.back().state = state;
        continue;
      }
      if (c == L'{' || c == L'[') {
        JsonNodeKind kind = c == L'{' ? JsonNodeKind::Object : JsonNodeKind::Array;
        if (n == 0) return OpenContainer(kind, nameStart, m);
        i_ = valueStart;
        return kJsonValueError;
      }
      if (c == L'}') {
        Pop();
        // A closing brace with no pending name, as in {} or {"a":1,}, only closes the object.
        if (m == 0) return kJsonOk;
        closedByBrace = true;
        break;
      }
      if (c == L',') break;
    }
    // A plain character after a quoted name's closing quote, as in "a"b:1, is an object error.
    if (state == kExpectName && nameClosed) return kJsonObjectError;
    ++i_;
    ++(state == kExpectName ? m : n);
  }
  // A value with no name is an object error reported at the name's start.
  if (m == 0 && n > 0) {
    i_ = nameStart;
    return kJsonObjectError;
  }
  // A name with no value, as in {"a":}, is a value error reported where the value would begin.
  if (m > 0 && n == 0) {
    i_ = valueStart;
    return kJsonValueError;
  }
  // An unclosed quote is reported where the unfinished name or value began.
  if (quote) {
    i_ = m > 0 ? nameStart : valueStart;
    return kJsonOpenQuote;
  }
  // After a comma the object waits for the next name; after the brace the object is already
  // popped, and the entry on top is its parent's, which must keep its state.
  if (!closedByBrace) stack_.back().state = kExpectName;
  // An empty element ({,} or a doubled comma) is an empty token, which is not a value.
  return AddValue(object, valueStart, n, nameStart, m);
}

// kind is ClassifyToken's code: 0 null, 3 true or false, 1 a number with a dot, exponent or inner
// sign, anything else a plain integer. Numbers keep their token as the literal.
void JsonReader::FillValue(JsonNode* node, const std::wstring& token, int kind) {
  switch (kind) {
    case 0:
      node->SetNull();
      break;
    case 3:
      // ClassifyToken accepted only "true" or "false", so the first letter decides.
      node->SetBool(token[0] == L't');
      break;
    case 1:
      node->SetNumberToken(JsonNodeKind::Double, 0, ReadDecimal(token), token);
      break;
    default:
      node->SetNumberToken(JsonNodeKind::Int64, ReadInteger(token), 0, token);
      break;
  }
}

int JsonReader::AddValue(JsonNode* container, size_t tokenStart, size_t length, size_t nameStart,
                         size_t nameLength) {
  std::wstring token(text_ + tokenStart, length);
  bool isString = !token.empty() && IsQuote(token[0]);
  int kind = -1;
  if (isString) {
    // A string token must end with the quote it began with; a lone quote is too short.
    if (token.size() < 2 || token.back() != token[0]) {
      i_ = tokenStart;
      return kJsonValueError;
    }
    // Unescaping runs before the outer quotes are cut off.
    UnescapeJsonString(token, decode_);
    token = token.size() >= 2 ? token.substr(1, token.size() - 2) : std::wstring();
  } else {
    kind = ClassifyToken(token);
    if (kind < 0) {
      i_ = tokenStart;
      return kJsonValueError;
    }
  }
  bool toObject = container && container->Kind() == JsonNodeKind::Object;
  std::wstring name = toObject ? Name(nameStart, nameLength) : std::wstring();
  // With no container the value goes into the root itself; otherwise into a fresh node whose
  // reference PutMember or AppendItem adopts.
  JsonNode* node = container ? JsonNode::Create() : root_;
  if (isString) {
    node->SetString(std::move(token));
  } else {
    FillValue(node, token, kind);
  }
  if (!container) return kJsonOk;
  // A repeated name replaces the earlier value but keeps its position: {"a":1,"b":2,"a":3} reads
  // as a:3 then b:2.
  bool added = toObject ? container->PutMember(name, node) : container->AppendItem(node);
  if (!added) {
    i_ = tokenStart;
    return kJsonNoMemory;
  }
  return kJsonOk;
}

}  // namespace

int ParseJsonText(JsonNode* root, const wchar_t* text, bool decodeEscapes, bool containersOnly,
                  int* position) {
  // position may be null; the offset then goes to a local and is lost.
  int ignored = 0;
  if (!position) position = &ignored;
  *position = 0;
  size_t length = text ? wcslen(text) : 0;
  // A null or empty text fails with kJsonNoText before root is touched, so the old tree stays.
  if (!root || length == 0) return kJsonNoText;
  return JsonReader(root, text, length, decodeEscapes, containersOnly).Run(position);
}

// Works in place from left to right; at always moves past what was just written, so a produced
// backslash is never read again.
void UnescapeJsonString(std::wstring& text, bool decodeEscapes) {
  size_t at = 0;
  while ((at = text.find(L'\\', at)) != std::wstring::npos) {
    wchar_t next = at + 1 < text.size() ? text[at + 1] : 0;
    switch (next) {
      case L'\\':
      case L'/':
      case L'"':
        // The backslash is dropped and the next unit kept; at then skips that unit, so an escaped
        // backslash followed by n stays a backslash and an n.
        text.erase(at, 1);
        at += 1;
        break;
      case L'b':
      case L't':
      case L'r':
      case L'f':
        // b, t, r and f become the control units 8, 9, 13 and 12.
        text.replace(at, 2, 1, next == L'b' ? 8 : next == L't' ? 9 : next == L'r' ? 13 : 12);
        at += 1;
        break;
      case L'n':
        // A lone \n becomes a Windows line break, unless a CR already stands before it.
        if (at > 0 && text[at - 1] != 13) {
          text[at] = 13;
          text[at + 1] = 10;
          at += 2;
        } else {
          text.replace(at, 2, 1, 10);
          at += 1;
        }
        break;
      case L'u': {
        int unit = decodeEscapes ? ReadHexUnit(text, at + 2) : -1;
        if (unit < 0) {
          at += 2;
        } else if (unit == 0) {
          text.erase(at, 6);
        } else {
          text.replace(at, 6, 1, static_cast<wchar_t>(unit));
          at += 1;
        }
        break;
      }
      default:
        // Any other escape, and a backslash at the very end, is left as written.
        at += 2;
        break;
    }
  }
}

// Accepts an optional leading sign or dot, then digits with at most one further dot, one e or E
// and one further sign; any of those marks it floating. Units at or below 32 are skipped wherever
// they stand, and floating is written only on success. Worked: "-12" is integral, "-1.5e+3"
// floating, "1e+5+" refused.
bool IsNumberToken(const std::wstring& token, bool* floating) {
  if (token.empty()) return false;
  int dots = 0, exponents = 0, signs = 0;
  for (size_t j = 0; j < token.size(); ++j) {
    wchar_t c = token[j];
    if (c <= 32) continue;
    if (j == 0) {
      if (c == L'.') {
        dots = 1;
      } else if (c != L'+' && c != L'-' && !IsDigit(c)) {
        return false;
      }
      continue;
    }
    if (IsDigit(c)) continue;
    if (c == L'.') {
      if (++dots > 1) return false;
    } else if (c == L'e' || c == L'E') {
      if (++exponents > 1) return false;
    } else if (c == L'+' || c == L'-') {
      if (++signs > 1) return false;
    } else {
      return false;
    }
  }
  *floating = dots > 0 || exponents > 0 || signs > 0;
  return true;
}

int ClassifyToken(const std::wstring& token) {
  // Returns 0 for null, 3 for true or false, 1 for a floating number, 2 for an integer and -1
  // otherwise, matching FillValue's cases; the word comparisons are exact and case-sensitive.
  if (lstrcmpW(token.c_str(), L"null") == 0) return 0;
  if (lstrcmpW(token.c_str(), L"true") == 0 || lstrcmpW(token.c_str(), L"false") == 0) return 3;
  bool floating = false;
  if (!IsNumberToken(token, &floating)) return -1;
  return floating ? 1 : 2;
}

double ReadDecimal(const std::wstring& text) {
  // strtod reads the longest number at the start of the text and gives 0 when there is none.
  std::string ansi = Utf16ToAnsi(WideTextToBytes(text.c_str()));
  return strtod(ansi.c_str(), nullptr);
}

// Digits beyond the 64-bit range give the nearest value that fits rather than a wrapped one, which
// would turn a large count from the network into a negative one.
int64_t ReadInteger(const std::wstring& text) {
  // Reads optional blanks, a sign and then digits, stopping at the first other unit, so "12.5"
  // gives 12.
  size_t at = 0;
  while (at < text.size() && iswspace(text[at])) ++at;
  bool negative = at < text.size() && text[at] == L'-';
  if (at < text.size() && (text[at] == L'-' || text[at] == L'+')) ++at;
  const uint64_t limit = negative ? uint64_t{1} << 63 : INT64_MAX;
  uint64_t magnitude = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    auto digit = static_cast<uint64_t>(text[at] - L'0');
    // Tests magnitude * 10 + digit > limit without overflowing. Worked: for "9223372036854775808",
    // at the last digit 922337203685477580 exceeds (limit - 8) / 10 = 922337203685477579, so
    // INT64_MAX is returned.
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  // For a negative text 0 - magnitude wraps in unsigned arithmetic, so the clamped 2^63 comes out
  // as INT64_MIN.
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

void FreeJsonConstantCache() {}
